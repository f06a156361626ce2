#include "WindowTestSupport.h"

#include "viewer/chrome/ToolRail.h"
#include "viewer/display/VolumePanel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace velk::test {
namespace {

// The contrast of two colours as the accessibility guidelines measure it, 1 to 21.
double Contrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a row of an open list reads: its commonest colour is the background, the pixel that
// stands out most from it is the ink of the text.
double RowContrast(const QImage& row) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x) ++counts[row.pixel(x, y) | 0xFF000000u];
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    double best = 1.0;
    for (const auto& [colour, count] : counts) best = std::max(best, Contrast(colour, background));
    return best;
}

using ComboListTest = WindowTest;

// Every drop-down list of the window, open, reads dark on light or light on dark: each row
// that is not the current one has its text at a contrast of 4.5 to its background at least.
TEST_F(ComboListTest, EveryOpenListShowsItsItemsReadably) {
    window_->resize(1600, 1000);
    OpenStudyAAndWait();
    const ToolRailControls& rail = window_->findChild<ToolRail*>()->controls();
    QTest::mouseClick(rail.thickSlab, Qt::LeftButton);
    VolumePanel& panel = *window_->findChild<VolumePanel*>();
    QComboBox* studyTypes = nullptr;
    for (QComboBox* combo : window_->findChildren<QComboBox*>()) {
        if (combo->accessibleName() == QStringLiteral("Filter studies by type")) studyTypes = combo;
    }
    ASSERT_NE(studyTypes, nullptr);
    const std::pair<const char*, QComboBox*> combos[] = {
        {"volume-preset", panel.presetCombo()},
        {"volume-blend", panel.blendCombo()},
        {"slab-method", rail.slabMethod},
        {"study-types", studyTypes},
    };
    for (const auto& [name, combo] : combos) {
        SCOPED_TRACE(name);
        combo->showPopup();
        QAbstractItemView& list = *combo->view();
        ASSERT_TRUE(WaitFor([&] { return list.isVisible(); }));
        Settle();
        QWidget& popup = *list.window();
        const QImage shot = popup.grab().toImage();
        SaveArtifact(popup, std::string("combo-list-") + name);
        for (int row = 0; row < combo->count(); ++row) {
            if (row == combo->currentIndex()) continue;
            // Inside the row, clear of the list's frame.
            const QRect item = list.visualRect(list.model()->index(row, 0))
                                   .intersected(list.viewport()->rect())
                                   .adjusted(4, 1, -4, -1);
            const QRect inPopup(list.viewport()->mapTo(&popup, item.topLeft()), item.size());
            EXPECT_GE(RowContrast(shot.copy(inPopup)), 4.5) << combo->itemText(row).toStdString();
        }
        combo->hidePopup();
        Settle();
    }
}

}  // namespace
}  // namespace velk::test
