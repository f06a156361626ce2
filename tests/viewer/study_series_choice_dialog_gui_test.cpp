/*
 * Drives the series choice dialog as a user would and checks which series comes back. ChooseWith
 * queues an action, then calls ChooseDiagnosticSeries, which blocks in the modal dialog until the
 * action clicks a button. Series without instances are left out, and with fewer than two left no
 * dialog is needed.
 */
#include "viewer/study/SeriesChoiceDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/ApplicationStyleSheet.h"

namespace velk {
namespace {

OrthancSeriesSummary Series(std::string number, std::string modality, int count,
                            std::string description = {}, std::string protocol = {}) {
    OrthancSeriesSummary s;
    s.orthancId = "orthanc-" + number;
    s.seriesInstanceUID = "1.2.3." + number;
    // The number is moved from here on, so both identifiers above must be built first.
    s.seriesNumber = std::move(number);
    s.modality = std::move(modality);
    s.instanceCount = count;
    s.seriesDescription = std::move(description);
    s.protocolName = std::move(protocol);
    return s;
}

// Series 2 has no instances and gets no row, so table rows 0, 1 and 2 hold series 1, 3 and 4.
const std::vector<OrthancSeriesSummary> kStudy = {
    Series("1", "SC", 1, "Scout"), Series("2", "CT", 0, "Empty"),
    Series("3", "CT", 240, "Axial 0.3 mm", "Dental CBCT"), Series("4", "OT", 12)};

// Runs `act` on the modal dialog once ChooseDiagnosticSeries has shown it.
std::optional<OrthancSeriesSummary> ChooseWith(
    const std::function<void(SeriesChoiceDialog&)>& act) {
    // The timer must be set before the blocking call below; it fires once the dialog's event loop
    // runs. The action has to close the dialog, or that call would not return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SeriesChoiceDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
    return ChooseDiagnosticSeries(kStudy, nullptr);
}

QPushButton* Button(SeriesChoiceDialog& dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox*>()->button(which);
}

TEST(SeriesChoiceDialog, ListsLoadableSeriesWithTheSuggestionSelected) {
    const auto chosen = ChooseWith([](SeriesChoiceDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select diagnostic series");
        EXPECT_EQ(dialog.size(), QSize(920, 420));
        EXPECT_TRUE(dialog.findChild<QLabel*>()->text().startsWith(
            "This study contains multiple image series."));
        QTableWidget* table = dialog.table();
        ASSERT_EQ(table->rowCount(), 3);  // the empty series is no row
        ASSERT_EQ(table->columnCount(), 6);
        EXPECT_EQ(table->horizontalHeaderItem(5)->text(), "Series Instance UID");
        EXPECT_FALSE(table->verticalHeader()->isVisible());
        // Row 1 is series 3, the CT series with 240 images, preselected ahead of the scout in row
        // 0.
        EXPECT_EQ(table->currentRow(), 1);
        EXPECT_EQ(table->item(1, 2)->text(), "Axial 0.3 mm");
        EXPECT_EQ(table->item(1, 4)->text(), "240");
        // Series 4 has neither description nor protocol, so both cells show placeholder text.
        EXPECT_EQ(table->item(2, 2)->text(), "Description unavailable");
        EXPECT_EQ(table->item(2, 3)->text(), QString::fromUtf8("\u2014"));
        EXPECT_FALSE(table->item(0, 0)->flags() & Qt::ItemIsEditable);

        dialog.setStyleSheet(ApplicationStyleSheet());
        const auto dir = std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/window";
        // QPixmap::save does not create folders, so the path must exist before the screenshot is
        // written.
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(
            dialog.grab().save(QString::fromStdString((dir / "series-choice.png").string())));
        Button(dialog, QDialogButtonBox::Open)->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->orthancId, "orthanc-3");
}

TEST(SeriesChoiceDialog, OpensTheRowTheUserPicks) {
    const auto chosen = ChooseWith([](SeriesChoiceDialog& dialog) {
        // Row 2 is the fourth entry of kStudy, so the result shows that a row is mapped back to
        // its series past the skipped one.
        dialog.table()->selectRow(2);
        Button(dialog, QDialogButtonBox::Open)->click();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->orthancId, "orthanc-4");
}

TEST(SeriesChoiceDialog, CancelOrNoCurrentRowChoosesNothing) {
    EXPECT_FALSE(ChooseWith(
        [](SeriesChoiceDialog& dialog) { Button(dialog, QDialogButtonBox::Cancel)->click(); }));
    EXPECT_FALSE(ChooseWith([](SeriesChoiceDialog& dialog) {
        // This clears the current cell, so Open has no row to return and the result is empty, as
        // with Cancel.
        dialog.table()->setCurrentCell(-1, -1);
        Button(dialog, QDialogButtonBox::Open)->click();
    }));
}

TEST(SeriesChoiceDialog, NeedsNoDialogForOneOrNoLoadableSeries) {
    // Nothing is queued to click a button here, so an unexpected dialog would block the test. The
    // single loadable series is returned directly, although an empty one precedes it.
    const auto one = ChooseDiagnosticSeries({Series("1", "CT", 0), Series("2", "PX", 1)}, nullptr);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->orthancId, "orthanc-2");
    EXPECT_FALSE(ChooseDiagnosticSeries({Series("1", "CT", 0)}, nullptr));
    EXPECT_FALSE(ChooseDiagnosticSeries({}, nullptr));
}

}  // namespace
}  // namespace velk
