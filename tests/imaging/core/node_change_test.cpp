/*
 * Checks how a property key is sorted into the kind of change it causes, and that a node reports
 * this kind with its notifications. Observers can then tell a new window from new geometry or
 * voxels without comparing keys themselves. Property changes take their kind from the key, while
 * an image change has an empty key and carries its own kind.
 */
#include "imaging/core/DataNode.h"
#include "imaging/core/NodeChange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::img {
namespace {

struct KeyCase {
    const char* key;
    ChangeKind kind;
};

TEST(NodeChange, EachKeyNamesWhatItTouches) {
    // The volumerendering family matches the bare word or the word followed by a dot, so
    // "volumerenderingx" falls outside it. The thick slice keys do not match by prefix: "showarea"
    // shares the prefix but is Other.
    const KeyCase cases[] = {
        {"levelwindow", ChangeKind::LevelWindow},
        {"LookupTable", ChangeKind::LookupTable},
        {"reslice.thickslices", ChangeKind::Geometry},
        {"reslice.thickslices.num", ChangeKind::Geometry},
        {"reslice.thickslices.showarea", ChangeKind::Other},
        {"volumerendering", ChangeKind::VolumeRendering},
        {"volumerendering.blendmode", ChangeKind::VolumeRendering},
        {"volumerendering.specular.power", ChangeKind::VolumeRendering},
        {"volumerenderingx", ChangeKind::Other},
        {"TransferFunction", ChangeKind::VolumeRendering},
        {"visible", ChangeKind::Other},
        {"layer", ChangeKind::Other},
        {"name", ChangeKind::Other},
        {"", ChangeKind::Other},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(changeKindOf(c.key), c.kind) << c.key;
    }
}

TEST(NodeChange, ANodeReportsItsImageAsVoxelsAndItsPropertiesByKey) {
    DataNode node("image");
    std::vector<std::pair<std::string, ChangeKind>> seen;
    const Subscription subscription = node.subscribe(
        [&](const NodeChange& change) { seen.emplace_back(change.key, change.kind); });
    node.setProperty("levelwindow", LevelWindow(10, 20));
    node.removeProperty("levelwindow");
    node.removeProperty("levelwindow");  // gone already: no change
    // Reported even though the node had no image before. The empty key alone would map to Other,
    // so Voxels cannot come from the key.
    node.setImage(nullptr);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, ChangeKind>>{
                        {"levelwindow", ChangeKind::LevelWindow},
                        {"levelwindow", ChangeKind::LevelWindow},
                        {"", ChangeKind::Voxels}}));
}

}  // namespace
}  // namespace velk::img
