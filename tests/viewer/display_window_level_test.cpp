/*
 * Checks how window presets, default windows and inverted tones turn into what the viewer shows.
 * Images are tiny boxes with computed voxel values, so the expected bounds can be worked out by
 * hand. A preset is looked up by key and written both to the caller's level window and to the
 * image nodes of a storage. A default window is derived from an image and its modality, then read
 * back as bounds or as grey values through a lookup table.
 */
#include "viewer/display/ImageTones.h"
#include "viewer/display/WindowPresets.h"

#include "display_fixtures.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

img::ImageGeometry Box(int nx, int ny, int nz) {
    return img::ImageGeometry({0, 0, 0}, img::Mat3::identity(), {0.5, 0.5, 1.0}, {nx, ny, nz});
}

// The expected rows are literals, not read from the table under test, so a change to a preset's
// numbers or wording has to be made here too.
TEST(WindowPresets, NineRowsOnTheKeysOneToNineWithTheirStatusTexts) {
    struct Row {
        int key;
        const char* status;
        double width;
        double level;
    };
    const Row rows[] = {
        {1, "Bone — W: 1800  L: 400", 1800, 400},
        {2, "Temporal bone — W: 2800  L: 600", 2800, 600},
        {3, "Soft tissue — W: 400  L: 50", 400, 50},
        {4, "Brain — W: 80  L: 40", 80, 40},
        {5, "Lung — W: 1500  L: -600", 1500, -600},
        {6, "Liver — W: 150  L: 30", 150, 30},
        {7, "Mediastinum — W: 350  L: 50", 350, 50},
        {8, "CT angio — W: 600  L: 300", 600, 300},
        {9, "Full range — W: 4000  L: 1000", 4000, 1000},
    };
    // The loop alone would not notice a tenth preset, so the size is compared first.
    ASSERT_EQ(WindowPresetTable().size(), std::size(rows));
    for (const Row& row : rows) {
        // New objects for each row keep one preset's values from passing for the next. The storage
        // has no nodes, so the level window must be filled even with no image to write to.
        img::DataStorage storage;
        img::LevelWindow levelWindow;
        const std::optional<QString> status = ApplyWindowPreset(row.key, levelWindow, storage);
        ASSERT_TRUE(status) << row.key;
        EXPECT_EQ(*status, QString::fromUtf8(row.status));
        EXPECT_DOUBLE_EQ(levelWindow.window(), row.width) << row.key;
        EXPECT_DOUBLE_EQ(levelWindow.level(), row.level) << row.key;
    }
}

TEST(WindowPresets, KeysOutsideOneToNineChangeNothing) {
    img::DataStorage storage;
    const img::LevelWindow before(40, 400);
    // 0 and 10 are the neighbours of the valid range, where an off-by-one in the lookup would
    // show.
    for (const int key : {0, 10, -1, 100}) {
        img::LevelWindow levelWindow = before;
        EXPECT_FALSE(ApplyWindowPreset(key, levelWindow, storage)) << key;
        EXPECT_EQ(levelWindow, before) << key;
    }
}

TEST(WindowPresets, APresetReachesEveryImageNodeAndNoPlaneNode) {
    img::DataStorage storage;
    const auto first = test::MakeImageNode(
        test::MakeDisplayImage(Box(4, 4, 4), [](int i, int, int) { return i; }));
    const auto second =
        test::MakeImageNode(test::MakeDisplayImage(Box(3, 3, 1), [](int, int, int) { return 7; }));
    // Given no image and added between the two image nodes, so skipping it must not end the walk
    // over the storage.
    const auto plane = std::make_shared<img::DataNode>("plane");
    for (const auto& node : {first, plane, second}) {
        storage.add(node);
    }
    img::LevelWindow levelWindow;
    ASSERT_TRUE(ApplyWindowPreset(5, levelWindow, storage));
    EXPECT_EQ(first->get<img::LevelWindow>("levelwindow"), levelWindow);
    EXPECT_EQ(second->get<img::LevelWindow>("levelwindow"), levelWindow);
    EXPECT_FALSE(plane->hasProperty("levelwindow"));
}

// The CT window belongs to Hounsfield units alone: forced onto a radiograph or an MR image it
// shows a white picture.
TEST(DefaultLevelWindow, TheCtWindowOnlyForCtAndCbct) {
    // voi holds centre, then width: {1500, 2000} gives 1500 - 1000 = 500 up to 1500 + 1000 = 2500.
    // The CBCT row shows that a window stored in the image does not override -160 to 240. The
    // other rows use the stored window, or the voxel range 0 to 3000 without one.
    struct Case {
        ModalityClass modality;
        std::optional<img::VoiWindow> voi;
        double lower;
        double upper;
    };
    // Voxel values 0 .. 3000, as a 12-bit radiograph or an MR image stores them.
    const Case cases[] = {
        {ModalityClass::CT, std::nullopt, -160, 240},
        {ModalityClass::CBCT, img::VoiWindow{1000, 2000}, -160, 240},
        {ModalityClass::Panoramic, img::VoiWindow{1500, 2000}, 500, 2500},
        {ModalityClass::Cephalometric, std::nullopt, 0, 3000},
        {ModalityClass::XRay, img::VoiWindow{2000, 1000}, 1500, 2500},
        {ModalityClass::MRI, std::nullopt, 0, 3000},
        {ModalityClass::Other, std::nullopt, 0, 3000},
    };
    for (const Case& c : cases) {
        // i + 4 * j runs from 0 to 15 over the slice, which gives the values 0 to 3000 in steps of
        // 200.
        const auto image = test::MakeDisplayImage(
            Box(4, 4, 1), [](int i, int j, int) { return (i + 4 * j) * 200.0; }, c.voi);
        const img::LevelWindow levelWindow = DefaultLevelWindow(*image, c.modality);
        EXPECT_DOUBLE_EQ(levelWindow.lowerWindowBound(), c.lower) << static_cast<int>(c.modality);
        EXPECT_DOUBLE_EQ(levelWindow.upperWindowBound(), c.upper) << static_cast<int>(c.modality);
    }
}

// What the user sees of a radiograph opened with its default window: its grey levels spread,
// not a white picture.
TEST(DefaultLevelWindow, ARadiographIsNotWhite) {
    const auto image =
        test::MakeDisplayImage(Box(4, 4, 1), [](int i, int j, int) { return (i + 4 * j) * 200.0; });
    const img::LookupTable grey;
    const img::LevelWindow radiograph = DefaultLevelWindow(*image, ModalityClass::Panoramic);
    EXPECT_EQ(grey.grey(0, radiograph), 0);
    // The window spans 0 to 3000, so 1400 maps to 1400 / 3000 * 255 = 119.
    EXPECT_EQ(grey.grey(1400, radiograph), 119);
    EXPECT_EQ(grey.grey(3000, radiograph), 255);
    // The counter-example: 1400 lies above the CT window's upper bound of 240 and saturates to
    // 255.
    const img::LevelWindow ct = DefaultLevelWindow(*image, ModalityClass::CT);
    EXPECT_EQ(grey.grey(1400, ct), 255);
}

TEST(ImageTones, InvertSwitchesTheTableAndItsTexts) {
    const auto node =
        test::MakeImageNode(test::MakeDisplayImage(Box(2, 2, 1), [](int, int, int) { return 1; }));
    ApplyImageLookupTable(node.get(), true);
    EXPECT_EQ(node->get<img::LookupTable>("LookupTable")->type(),
              img::LookupTableType::InverseGrayscale);
    EXPECT_EQ(node->get<int>("Image Rendering.Mode"), 1);
    EXPECT_EQ(TonesLabelText(true), "Inverted tones");
    EXPECT_EQ(InvertTonesStatusText(true), "2D view: inverted grayscale");
    // The same node is switched back, so the call has to replace a table that is already set.
    ApplyImageLookupTable(node.get(), false);
    EXPECT_EQ(node->get<img::LookupTable>("LookupTable")->type(), img::LookupTableType::Grayscale);
    EXPECT_EQ(TonesLabelText(false), "Normal tones");
    EXPECT_EQ(InvertTonesStatusText(false), "2D view: normal grayscale");
    ApplyImageLookupTable(nullptr, true);  // no image node: nothing to do
}

}  // namespace
}  // namespace velk
