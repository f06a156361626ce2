#pragma once

#include <string>
#include <string_view>

namespace velk::img {

// The property keys whose changes ask for more than a repaint of what reads them.
inline constexpr const char* kLevelWindowKey = "levelwindow";
inline constexpr const char* kLookupTableKey = "LookupTable";
inline constexpr const char* kThickSlicesKey = "reslice.thickslices";
inline constexpr const char* kThickSlicesNumKey = "reslice.thickslices.num";
inline constexpr const char* kVolumeRenderingKey = "volumerendering";
inline constexpr const char* kTransferFunctionKey = "TransferFunction";

// What a change of a node touches, so that each view redoes only the work it needs: a new
// picture after a geometry or voxel change, new colours after a level window or table change,
// nothing in the 2D views after a change only the 3D view reads.
enum class ChangeKind {
    Geometry,         // which samples a picture takes: the slab properties of a plane node
    Voxels,           // the node's image was set or replaced
    LevelWindow,      // "levelwindow"
    LookupTable,      // "LookupTable"
    VolumeRendering,  // read by the 3D view alone: "volumerendering", "volumerendering.*",
                      // "TransferFunction"
    Other,            // anything else: visibility, layer, names, the slab band's display
};

// One change of a node: the property key (empty for the image) and what it touches.
struct NodeChange {
    std::string key;
    ChangeKind kind = ChangeKind::Other;
};

ChangeKind changeKindOf(std::string_view key);

}  // namespace velk::img
