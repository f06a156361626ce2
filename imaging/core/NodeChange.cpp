/*
 * Sorts a property key into the kind of change it stands for, with Other for whatever matches no
 * rule.
 */
#include "imaging/core/NodeChange.h"

namespace velk::img {

ChangeKind changeKindOf(std::string_view key) {
    if (key == kLevelWindowKey) {
        return ChangeKind::LevelWindow;
    }
    if (key == kLookupTableKey) {
        return ChangeKind::LookupTable;
    }
    if (key == kThickSlicesKey || key == kThickSlicesNumKey) {
        return ChangeKind::Geometry;
    }
    const std::string_view volumeRendering = kVolumeRenderingKey;
    // The dot after the prefix is required: "volumerendering.x" matches, while "volumerendering2"
    // falls through to Other.
    if (key == volumeRendering || key == kTransferFunctionKey ||
        (key.starts_with(volumeRendering) && key.substr(volumeRendering.size()).starts_with('.'))) {
        return ChangeKind::VolumeRendering;
    }
    return ChangeKind::Other;
}

}  // namespace velk::img
