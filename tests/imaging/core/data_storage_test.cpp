/*
 * Checks how a node takes on display properties when it gets an image, how a storage passes node
 * changes on to its observers, and how the level window manager follows both. The chain runs from
 * node to storage to manager: a property set on a held node reaches the storage's observers, and
 * the manager picks its active node from the visible images by layer. Nodes are prepared before
 * they are added, so their setup causes no notifications. Subscriptions are kept in local tokens,
 * because dropping a token ends the observation.
 */
#include "imaging/core/DataStorage.h"

#include "imaging/core/LevelWindowManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::img {
namespace {

// Every voxel holds the same value, so the scalar range is a single number that the tests can
// predict.
ImagePtr Image8(const ImageGeometry& g, std::uint8_t fill) {
    auto bytes = std::make_shared<std::vector<std::byte>>(
        Image::expectedBytes(PixelType::UInt8, g.dims()), std::byte{fill});
    return std::make_shared<Image>(PixelType::UInt8, g, bytes);
}

// With 4 x 3 x 2 voxels, the borders lie half a voxel outside the outer centres: x runs from
// origin.x - 0.25 to origin.x + 1.75.
ImageGeometry Box(const Vec3& origin) {
    return ImageGeometry(origin, Mat3::identity(), {0.5, 1, 2}, {4, 3, 2});
}

TEST(DataNode, AttachingAnImageSetsTheDefaultImageProperties) {
    DataNode node("image");
    // Set before the image is attached, to show that the defaults fill gaps and do not overwrite a
    // value already there.
    node.setProperty("layer", 3);
    node.setImage(Image8(Box({0, 0, 0}), 7));
    EXPECT_EQ(node.get<LookupTable>("LookupTable"), LookupTable(LookupTableType::Grayscale));
    EXPECT_EQ(node.get<int>("Image Rendering.Mode"), 1);
    EXPECT_EQ(node.get<bool>("visible"), true);
    EXPECT_EQ(node.get<int>("layer"), 3);  // kept
    EXPECT_EQ(node.get<float>("opacity"), 1.0f);
    // A constant image has the range [7, 7], so the default level falls on 7.
    EXPECT_DOUBLE_EQ(node.get<LevelWindow>("levelwindow")->level(), 7);
    EXPECT_FALSE(node.get<int>("visible"));  // another type
    EXPECT_EQ(node.get<std::string>("missing", "none"), "none");
}

// Each call is logged as observer, event number, node name and key. The expected log shows 0 for
// an add, 1 for a remove and 2 for a change; the key is empty for the first two.
TEST(DataStorage, ObserversRunInOrderForAddChangeAndRemove) {
    DataStorage storage;
    std::vector<std::string> calls;
    std::vector<Subscription> subscriptions;
    for (const char* who : {"a", "b"}) {
        subscriptions.push_back(
            storage.subscribe([&calls, who](StorageEvent e, DataNode& n, const NodeChange& change) {
                calls.push_back(std::string(who) + std::to_string(static_cast<int>(e)) + n.name() +
                                change.key);
            }));
    }
    auto node = std::make_shared<DataNode>("n");
    storage.add(node);
    storage.add(node);  // already held
    node->setProperty("reslice.thickslices", true);
    node->setProperty("reslice.thickslices", true);  // unchanged
    storage.remove(node);
    node->setProperty("reslice.thickslices.num", 3);  // no longer observed
    EXPECT_EQ(calls, (std::vector<std::string>{"a0n", "b0n", "a2nreslice.thickslices",
                                               "b2nreslice.thickslices", "a1n", "b1n"}));
}

TEST(DataStorage, BoundingGeometryOfOneAndOfSeveralImages) {
    DataStorage storage;
    EXPECT_FALSE(storage.computeBoundingGeometry());
    // A node without an image adds nothing to the bounds, so the result stays empty.
    storage.add(std::make_shared<DataNode>("plane"));
    EXPECT_FALSE(storage.computeBoundingGeometry());
    const ImageGeometry rotated({1, 2, 3}, Mat3({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), {0.5, 1, 2},
                                {4, 3, 2});
    auto first = std::make_shared<DataNode>("first");
    first->setImage(Image8(rotated, 1));
    storage.add(first);
    // A lone image's geometry comes back as it is, rotation included; with a second image the box
    // becomes axis-aligned.
    EXPECT_EQ(*storage.computeBoundingGeometry(), rotated);
    auto second = std::make_shared<DataNode>("second");
    second->setImage(Image8(Box({10, 0, 0}), 2));
    storage.add(second);
    const ImageGeometry box = *storage.computeBoundingGeometry();
    EXPECT_EQ(box.direction(), Mat3::identity());
    const auto corners = box.corners();
    // x from the rotated image's far border on axis 1 (1 - 2.5) to 10 + 3.5 * 0.5.
    EXPECT_NEAR(corners[0].x, -1.5, 1e-9);
    EXPECT_NEAR(corners[7].x, 11.75, 1e-9);
    // The low y and z borders come from the second image (0 - 0.5 and 0 - 1), the high ones from
    // the rotated image: 2 + 3.5 * 0.5 = 3.75 and 3 + 1.5 * 2 = 6.
    EXPECT_NEAR(corners[0].y, -0.5, 1e-9);
    EXPECT_NEAR(corners[7].y, 3.75, 1e-9);
    EXPECT_NEAR(corners[0].z, -1.0, 1e-9);
    EXPECT_NEAR(corners[7].z, 6.0, 1e-9);
    EXPECT_EQ(box.dims()[0], 27);  // 13.25 mm at the finest 0.5 mm along x
    // 13.25 / 0.5 = 26.5 gives 27 voxels, and the spacing then shrinks a little so that they fill
    // the extent exactly.
    EXPECT_NEAR(box.spacing().x, 13.25 / 27, 1e-12);
}

TEST(LevelWindowManager, FollowsTheTopVisibleImageAndItsLevelWindow) {
    DataStorage storage;
    LevelWindowManager manager(storage);
    int notified = 0;
    const Subscription subscription = manager.subscribe([&] { ++notified; });
    EXPECT_FALSE(manager.levelWindow());
    auto low = std::make_shared<DataNode>("low");
    low->setImage(Image8(Box({0, 0, 0}), 10));
    auto high = std::make_shared<DataNode>("high");
    high->setImage(Image8(Box({0, 0, 0}), 20));
    high->setProperty("layer", 2);
    storage.add(low);
    storage.add(high);
    EXPECT_EQ(manager.activeNode(), high);
    EXPECT_EQ(notified, 2);
    manager.setLevelWindow(LevelWindow(40, 400));
    // The manager writes the new window into the active node's property, and that one change gives
    // one notification.
    EXPECT_EQ(notified, 3);
    EXPECT_DOUBLE_EQ(high->get<LevelWindow>("levelwindow")->window(), 400);
    low->setProperty("levelwindow", LevelWindow(1, 2));  // not the active node
    EXPECT_EQ(notified, 3);
    high->setProperty("visible", false);
    EXPECT_EQ(manager.activeNode(), low);
    EXPECT_EQ(notified, 4);
    // The value written to the low node while it was inactive is read when that node becomes
    // active.
    EXPECT_DOUBLE_EQ(manager.levelWindow()->window(), 2);
}

}  // namespace
}  // namespace velk::img
