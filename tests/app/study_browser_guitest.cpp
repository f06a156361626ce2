/*
 * Runs the study browser widget against a test gateway and checks its rows, status line, audit
 * events and requests. A parts struct finds the widgets and offers user-like actions, while the
 * fixture counts list requests in the gateway's log and refresh events in its audit trail. Typing
 * and filtering work on the stored rows at once; a load fetches new rows in the background and
 * posts an audit after success. Tests therefore note the counts first, act, wait for the load and
 * then wait separately for the audit.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFutureWatcher>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "ShellWorldTest.h"
#include "app/studylist/StudyBrowserWidget.h"
#include "testsupport/GuiStallMeter.h"

namespace velk::test {
namespace {

using nlohmann::json;
using StudiesWatcher = QFutureWatcher<std::vector<ViewerStudySummary>>;

// The browser with its parts found as a user finds them, shown at the width the main window
// gives it.
struct BrowserParts {
    // Building the widget already starts the first load, so counts that should include it must be
    // taken before this runs. The pointers found here belong to the browser.
    explicit BrowserParts(std::shared_ptr<VelkApiClient> client)
        : browser(std::make_unique<StudyBrowserWidget>(std::move(client))) {
        search = browser->findChild<QLineEdit*>();
        typeFilter = browser->findChild<QComboBox*>();
        tabs = browser->findChild<QTabWidget*>();
        // The tab order is fixed: Organization first, Recent second. The cast gives null if a page
        // is not a list.
        organization = qobject_cast<QListWidget*>(tabs->widget(0));
        recent = qobject_cast<QListWidget*>(tabs->widget(1));
        for (QPushButton* button : browser->findChildren<QPushButton*>())
            if (button->accessibleName() == "Refresh studies") refresh = button;
        for (QLabel* label : browser->findChildren<QLabel*>()) {
            if (label->objectName() == "velkBrandSubtitle") subtitle = label;
            // The status label is known by having no object name, so it has to be found now: a
            // failed load names it "velkStatusError", and this test would then miss it.
            if (label->objectName().isEmpty() && label->wordWrap()) status = label;
        }
        browser->resize(340, 620);
        browser->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
    }

    // The refresh button is disabled from the start of a load until its answer is handled. Without
    // a running load this returns at once, so callers that expect one must first see it begin.
    bool WaitUntilLoaded() const {
        return QTest::qWaitFor([&] { return refresh->isEnabled(); }, 20000);
    }
    // The newest load's watcher: the one the next answer belongs to.
    StudiesWatcher* NewestLoad() const {
        // Qt lists children in the order they were added, so the last watcher belongs to the load
        // started last.
        const auto watchers = browser->findChildren<StudiesWatcher*>();
        return watchers.isEmpty() ? nullptr : watchers.back();
    }
    static QStringList Texts(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
        return texts;
    }
    // Gives the first match or null; two studies of one patient need the type in the text to be
    // told apart.
    static QListWidgetItem* ItemStartingWith(const QListWidget* list, const QString& text) {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(text)) return list->item(i);
        return nullptr;
    }
    static void DoubleClick(QListWidget* list, QListWidgetItem* item) {
        // The item view reports a double click only for the item that was pressed before, so a
        // single click goes first. Both go to the viewport, whose coordinates the item rectangle
        // uses.
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    // The text an empty list shows over its rows, blank when it shows none.
    static QString EmptyText(const QListWidget* list) {
        for (const QLabel* label : list->viewport()->findChildren<QLabel*>())
            if (label->isVisible()) return label->text();
        return QString();
    }
    // Pixels of the list's inside darker than its white and its border: drawn text.
    static int InkPixels(QListWidget* list) {
        // Grabbing the viewport leaves the frame out, so just the area of the rows is counted.
        const QImage image = list->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 170) ++count;
        return count;
    }
    void ShowTab(int index) const {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                          tabs->tabBar()->tabRect(index).center());
        EXPECT_EQ(tabs->currentIndex(), index);
    }
    void ChooseType(const QString& name) const {
        // Uses keys so that the change travels the same way as a user's choice. The index limit
        // ends the loop at the last entry, so an unknown name fails the check below instead of
        // looping forever.
        typeFilter->setFocus();
        QTest::keyClick(typeFilter, Qt::Key_Home);
        while (typeFilter->currentText() != name &&
               typeFilter->currentIndex() < typeFilter->count() - 1)
            QTest::keyClick(typeFilter, Qt::Key_Down);
        EXPECT_EQ(typeFilter->currentText(), name);
    }

    std::unique_ptr<StudyBrowserWidget> browser;
    QLineEdit* search = nullptr;
    QComboBox* typeFilter = nullptr;
    QTabWidget* tabs = nullptr;
    QListWidget* organization = nullptr;
    QListWidget* recent = nullptr;
    QPushButton* refresh = nullptr;
    QLabel* subtitle = nullptr;
    QLabel* status = nullptr;
};

// Builds the expected count line: rows visible in the front tab, then rows that tab holds before
// filtering.
QString Status(int shown, int total) {
    return QString("Secure Velk Cloud | Showing %1 of %2 studies").arg(shown).arg(total);
}

class StudyBrowserTest : public ShellWorldTest {
protected:
    static std::size_t StudyListRequests() {
        // The search text has no closing quote, so requests that go on with "&search=" are counted
        // too.
        return CountOccurrences(RequestLog(), R"("path":"/apps/pacs/api/studies?page=1&limit=200)");
    }
    static std::size_t RefreshAudits() { return AuditEvents("STUDIES_REFRESH").size(); }
    // The audit is posted after the list has been shown, so a loaded browser does not mean that
    // its event has arrived.
    static bool WaitForRefreshAudits(std::size_t count) {
        return QTest::qWaitFor([&] { return RefreshAudits() >= count; }, 15000);
    }
    // A browser for org-a's radiologist whose first load has finished and been audited, so
    // that what a test counts afterwards is its own.
    std::unique_ptr<BrowserParts> LoadedBrowser() const {
        // Taken before the browser exists, because its constructor starts the load that is waited
        // for here.
        const std::size_t audits = RefreshAudits();
        auto ui = std::make_unique<BrowserParts>(SignedInClient());
        EXPECT_TRUE(ui->WaitUntilLoaded());
        EXPECT_TRUE(WaitForRefreshAudits(audits + 1));
        return ui;
    }
    // The details of the newest refresh audit whose count is `count`.
    static json RefreshAuditWithCount(int count) {
        const auto events = AuditEvents("STUDIES_REFRESH");
        // Searches from the newest event backwards. An event without a count reads as -1 and
        // cannot match. The whole event is returned, so callers pick "details" themselves; without
        // a match the result is null.
        const auto it = std::find_if(events.rbegin(), events.rend(), [&](const json& e) {
            return e["details"].value("count", -1) == count;
        });
        return it == events.rend() ? json() : *it;
    }
};

// The four studies of org-a: the phantom CBCT, the small corpus CT and the two radiographs.
constexpr int kOrgAStudies = 4;

TEST_F(StudyBrowserTest, ListsTheOrganizationsStudiesAndReportsTheRefresh) {
    // The load begins inside the constructor on the next line, so the count has to be taken here.
    const std::size_t auditsBefore = RefreshAudits();
    BrowserParts ui(SignedInClient());
    EXPECT_EQ(ui.status->text(), "Loading authorized studies\u2026");
    EXPECT_FALSE(ui.refresh->isEnabled());
    ASSERT_TRUE(ui.WaitUntilLoaded());

    EXPECT_EQ(ui.subtitle->text(), "Clinic A Dental");
    EXPECT_EQ(ui.status->text(), Status(kOrgAStudies, kOrgAStudies));
    EXPECT_EQ(ui.tabs->tabText(0), "Organization");
    EXPECT_EQ(ui.tabs->tabText(1), "Recent");
    QStringList texts = BrowserParts::Texts(ui.organization);
    // Sorted so that the order in which the gateway lists the studies does not matter. Each row is
    // the patient name, a line break, then type and date.
    texts.sort();
    EXPECT_EQ(texts.join(" / ").toStdString(),
              "Alpha^Anna\nCBCT  |  05 Jan 2024 / Alpha^Anna\nCephalometric  |  Date unavailable"
              " / Alpha^Anna\nPanoramic  |  05 Mar 2024 / CompressedSamples^CT1\nCT  |  19 Jan "
              "2004");

    const QListWidgetItem* cbct =
        BrowserParts::ItemStartingWith(ui.organization, "Alpha^Anna\nCBCT");
    ASSERT_NE(cbct, nullptr);
    EXPECT_EQ(cbct->toolTip(),
              Q("Study UID: " + World().StudyA().studyInstanceUID +
                "\nStudy type: CBCT\nViewer mode: Viewer review\nBody part: HEAD"));
    EXPECT_EQ(cbct->sizeHint(), QSize(0, 64));
    const QListWidgetItem* pano =
        BrowserParts::ItemStartingWith(ui.organization, "Alpha^Anna\nPanoramic");
    ASSERT_NE(pano, nullptr);
    EXPECT_EQ(pano->toolTip(),
              Q("Study UID: " + Panoramic().studyInstanceUID +
                "\nStudy type: Panoramic\nViewer mode: 2D review\nBody part: JAW"));

    ASSERT_TRUE(WaitForRefreshAudits(auditsBefore + 1));
    const json audit = AuditEvents("STUDIES_REFRESH").back();
    EXPECT_EQ(audit.value("userId", ""), "user-a1");
    EXPECT_FALSE(audit.contains("targetId"));
    // The whole object is compared, so an extra field in the audit fails the test as well as a
    // wrong one.
    EXPECT_EQ(audit["details"],
              json::parse(R"({"count":4,"searchActive":false,"source":"desktop"})"));
    SaveScreenshot(*ui.browser, "browser-organization");
}

TEST_F(StudyBrowserTest, DoubleClickingAStudyHandsOnItsFiveTexts) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    QSignalSpy opened(ui.browser.get(), &StudyBrowserWidget::studyDoubleClicked);
    BrowserParts::DoubleClick(ui.organization,
                              BrowserParts::ItemStartingWith(ui.organization, "Alpha^Anna\nCBCT"));
    ASSERT_EQ(opened.count(), 1);
    // The signal carries the stored values, not the displayed ones: modality "CT" although the row
    // says CBCT, and the date as 20240105 instead of 05 Jan 2024.
    EXPECT_EQ(opened.at(0),
              (QVariantList{Q(World().StudyA().studyOrthancId),
                            Q(World().StudyA().studyInstanceUID), "Alpha^Anna", "CT", "20240105"}));
}

TEST_F(StudyBrowserTest, SearchFiltersAtOnceAndAsksTheServerOnceTypingPauses) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    const std::size_t requestsBefore = StudyListRequests();
    const std::size_t auditsBefore = RefreshAudits();

    ui.search->setFocus();
    // The blanks around the word must be ignored by the local filter and left out of the request
    // checked below.
    QTest::keyClicks(ui.search, " panoram ");
    // The stored rows answer every keystroke; the server is asked once, for the whole text.
    EXPECT_EQ(BrowserParts::Texts(ui.organization),
              QStringList{"Alpha^Anna\nPanoramic  |  05 Mar 2024"});
    EXPECT_EQ(ui.status->text(), Status(1, kOrgAStudies));
    // The request waits for a pause in typing, and the event loop has not turned since the last
    // key, so nothing can have been sent yet.
    EXPECT_EQ(StudyListRequests(), requestsBefore);
    SaveScreenshot(*ui.browser, "browser-search");

    ASSERT_TRUE(QTest::qWaitFor([&] { return StudyListRequests() > requestsBefore; }, 5000));
    ASSERT_TRUE(ui.WaitUntilLoaded());
    // The total falls from 4 to 1 because the answer to a search replaces the stored rows.
    EXPECT_EQ(ui.status->text(), Status(1, 1));
    // Nine keystrokes, one request.
    EXPECT_EQ(StudyListRequests(), requestsBefore + 1);
    EXPECT_NE(RequestLog().find(R"(limit=200&search=panoram")"), std::string::npos);
    ASSERT_TRUE(WaitForRefreshAudits(auditsBefore + 1));
    // The fallback is the opposite of the expected value, so a missing field fails too.
    EXPECT_EQ(RefreshAuditWithCount(1)["details"].value("searchActive", false), true);
}

// The server searches what the list shows and the patient id, which no row carries: every row
// of its answer stays in the list.
TEST_F(StudyBrowserTest, TheServersAnswerToASearchIsNeverHiddenByTheList) {
    struct Case {
        const char* search;
        QStringList rows;
    };
    // No row contains "PAT-A1" or "1ct1", so filtering the answer again by the visible text would
    // wrongly empty the list. "Jan" and "2024" match the date as it is displayed.
    const Case cases[] = {
        {"PAT-A1",
         {"Alpha^Anna\nCBCT  |  05 Jan 2024", "Alpha^Anna\nCephalometric  |  Date unavailable",
          "Alpha^Anna\nPanoramic  |  05 Mar 2024"}},
        {"Jan", {"Alpha^Anna\nCBCT  |  05 Jan 2024", "CompressedSamples^CT1\nCT  |  19 Jan 2004"}},
        {"2024", {"Alpha^Anna\nCBCT  |  05 Jan 2024", "Alpha^Anna\nPanoramic  |  05 Mar 2024"}},
        {"1ct1", {"CompressedSamples^CT1\nCT  |  19 Jan 2004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        // A new browser for each case, so that each search starts from the full list and an empty
        // field.
        const auto loaded = LoadedBrowser();
        BrowserParts& ui = *loaded;
        const std::size_t requestsBefore = StudyListRequests();
        ui.search->setFocus();
        QTest::keyClicks(ui.search, c.search);
        ASSERT_TRUE(QTest::qWaitFor([&] { return StudyListRequests() > requestsBefore; }, 5000));
        ASSERT_TRUE(ui.WaitUntilLoaded());
        QStringList rows = BrowserParts::Texts(ui.organization);
        rows.sort();
        EXPECT_EQ(rows, c.rows);
        // Shown and total agree exactly when the list hides nothing of the answer.
        EXPECT_EQ(ui.status->text(), Status(c.rows.size(), c.rows.size()));
        if (std::string(c.search) == "PAT-A1")
            SaveScreenshot(*ui.browser, "browser-search-patient-id");
        if (std::string(c.search) == "Jan") SaveScreenshot(*ui.browser, "browser-search-month");
    }
}

// An empty tab says what is empty and why, in the list itself; the count line counts the tab
// in front.
TEST_F(StudyBrowserTest, EmptyTabsSayWhyTheyAreEmpty) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    EXPECT_EQ(BrowserParts::EmptyText(ui.organization), "");

    ui.ShowTab(1);
    EXPECT_EQ(BrowserParts::EmptyText(ui.recent), "No recent studies yet");
    // A label can count as visible and still be covered or blank, so the drawn pixels are checked
    // as well.
    EXPECT_GT(BrowserParts::InkPixels(ui.recent), 50);
    EXPECT_EQ(ui.status->text(), Status(0, 0));
    SaveScreenshot(*ui.browser, "browser-recent-empty");

    // The modality "PX" is classified as Panoramic, which is why choosing MRI below leaves the tab
    // empty although it holds a study.
    ui.browser->setRecentStudies({QJsonObject{{"orthancId", Q(Panoramic().orthancId)},
                                              {"studyUID", Q(Panoramic().studyInstanceUID)},
                                              {"patientName", "Alpha^Anna"},
                                              {"modality", "PX"},
                                              {"studyDate", "20240305"}}});
    EXPECT_EQ(BrowserParts::EmptyText(ui.recent), "");
    EXPECT_EQ(ui.status->text(), Status(1, 1));
    ui.ChooseType("MRI");
    EXPECT_EQ(BrowserParts::EmptyText(ui.recent), "No recent MRI studies");
    // None shown of the one study handed in: the type filter changes the first number, not the
    // second.
    EXPECT_EQ(ui.status->text(), Status(0, 1));
    // The filter applies to both tabs, so it is reset before the Organization rows are counted.
    ui.ChooseType("All study types");

    ui.ShowTab(0);
    EXPECT_EQ(ui.status->text(), Status(kOrgAStudies, kOrgAStudies));
    const std::size_t requestsBefore = StudyListRequests();
    ui.search->setFocus();
    QTest::keyClicks(ui.search, "zzz-nothing");
    // The stored rows have nothing, but the server has not been asked yet.
    EXPECT_EQ(ui.organization->count(), 0);
    // Saying "no match" now would be premature, since the server also searches the patient id; the
    // list stays blank until the answer is in.
    EXPECT_EQ(BrowserParts::EmptyText(ui.organization), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return StudyListRequests() > requestsBefore; }, 5000));
    ASSERT_TRUE(ui.WaitUntilLoaded());
    EXPECT_EQ(BrowserParts::EmptyText(ui.organization), "No studies match \"zzz-nothing\"");
    EXPECT_GT(BrowserParts::InkPixels(ui.organization), 50);
    // The total is 0, not 4: the empty answer has replaced the stored rows.
    EXPECT_EQ(ui.status->text(), Status(0, 0));
    SaveScreenshot(*ui.browser, "browser-search-empty");
    // The Recent tab ignores the search and still has its row.
    ui.ShowTab(1);
    EXPECT_EQ(ui.status->text(), Status(1, 1));
}

TEST_F(StudyBrowserTest, TheTypeFilterNarrowsBothTabsWithoutAskingTheServer) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    // One study of type Panoramic and one that counts as CBCT, because its loaded row supplies the
    // description that a bare "CT" lacks.
    ui.browser->setRecentStudies({QJsonObject{{"orthancId", Q(Panoramic().orthancId)},
                                              {"studyUID", Q(Panoramic().studyInstanceUID)},
                                              {"patientName", "Alpha^Anna"},
                                              {"modality", "PX"},
                                              {"studyDate", "20240305"}},
                                  QJsonObject{{"orthancId", Q(World().StudyA().studyOrthancId)},
                                              {"studyUID", Q(World().StudyA().studyInstanceUID)},
                                              {"patientName", "Alpha^Anna"},
                                              {"modality", "CT"},
                                              {"studyDate", "20240105"}}});
    const std::size_t requestsBefore = StudyListRequests();
    QStringList entries;
    for (int i = 0; i < ui.typeFilter->count(); ++i) entries << ui.typeFilter->itemText(i);
    EXPECT_EQ(entries.join(",").toStdString(),
              "All study types,CT,CBCT,MRI,X-ray,Panoramic,Cephalometric,Ultrasound,Mammography,"
              "PET / Nuclear Medicine,Other");

    struct Case {
        const char* type;
        int organizationRows;
        int recentRows;
    };
    // Cephalometric exists only in the organization's list, which shows that each tab is filtered
    // by its own rows. The last case restores the full lists, 4 and 2.
    for (const Case& c : {Case{"Panoramic", 1, 1}, Case{"CBCT", 1, 1}, Case{"Other", 0, 0},
                          Case{"Cephalometric", 1, 0}, Case{"All study types", 4, 2}}) {
        SCOPED_TRACE(c.type);
        ui.ChooseType(c.type);
        EXPECT_EQ(ui.organization->count(), c.organizationRows);
        EXPECT_EQ(ui.recent->count(), c.recentRows);
        // The Organization tab is in front throughout, so its rows are the ones counted, against
        // an unchanged total of 4.
        EXPECT_EQ(ui.status->text(), Status(c.organizationRows, kOrgAStudies));
        if (std::string(c.type) == "Panoramic") SaveScreenshot(*ui.browser, "browser-type-filter");
    }
    EXPECT_EQ(StudyListRequests(), requestsBefore);
}

TEST_F(StudyBrowserTest, RefreshReloadsTheListAndIsDisabledWhileItRuns) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    const std::size_t requestsBefore = StudyListRequests();
    const std::size_t auditsBefore = RefreshAudits();
    QTest::mouseClick(ui.refresh, Qt::LeftButton);
    EXPECT_FALSE(ui.refresh->isEnabled());
    EXPECT_EQ(ui.status->text(), "Loading authorized studies\u2026");
    // A second click while loading does nothing.
    QTest::mouseClick(ui.refresh, Qt::LeftButton);
    ASSERT_TRUE(ui.WaitUntilLoaded());
    // One more request and not two, although the button was clicked twice.
    EXPECT_EQ(StudyListRequests(), requestsBefore + 1);
    EXPECT_EQ(ui.status->text(), Status(kOrgAStudies, kOrgAStudies));
    EXPECT_TRUE(WaitForRefreshAudits(auditsBefore + 1));

    // The periodic reload: every minute, over and over.
    const auto timers = ui.browser->findChildren<QTimer*>();
    // The browser may own other timers as well, so it is enough that one of them repeats every
    // 60000 ms and is running.
    EXPECT_TRUE(std::any_of(timers.begin(), timers.end(), [](const QTimer* t) {
        return t->interval() == 60000 && t->isActive() && !t->isSingleShot();
    }));
}

TEST_F(StudyBrowserTest, TheRecentTabShowsTheHandedInStudiesAndIgnoresTheSearch) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    // Three kinds of entry: one that is among the loaded rows, one that is not, and one that has
    // nothing but a UID.
    ui.browser->setRecentStudies({
        // A loaded study lends its description: "CT" with "CBCT phantom" is a CBCT.
        QJsonObject{{"orthancId", Q(World().StudyA().studyOrthancId)},
                    {"studyUID", Q(World().StudyA().studyInstanceUID)},
                    {"patientName", "Alpha^Anna"},
                    {"modality", "CT"},
                    {"studyDate", "20240105"},
                    {"lastOpenedAt", "2025-01-31T14:05:09Z"}},
        // Not among the loaded rows: classified by its modality alone, no body part line.
        QJsonObject{{"orthancId", "gone"},
                    {"studyUID", "1.2.999"},
                    {"patientName", "  "},
                    {"modality", "DX"},
                    {"studyDate", "2024-03-05T10:20:00"}},
        // Reopened by session recovery: nothing but the UID.
        QJsonObject{{"studyUID", Q(Panoramic().studyInstanceUID)}},
    });
    QTest::mouseClick(ui.tabs->tabBar(), Qt::LeftButton, {},
                      ui.tabs->tabBar()->tabRect(1).center());
    EXPECT_EQ(ui.tabs->currentWidget(), ui.recent);
    ui.search->setFocus();
    QTest::keyClicks(ui.search, "zzz");
    // The search empties the Organization list, while the Recent tab keeps its three rows.
    EXPECT_EQ(ui.organization->count(), 0);
    // The count line counts the tab in front, not the Organization list behind it.
    EXPECT_EQ(ui.status->text(), Status(3, 3));
    EXPECT_EQ(
        BrowserParts::Texts(ui.recent),
        (QStringList{"Alpha^Anna\nCBCT  |  05 Jan 2024", "Unnamed patient\nX-ray  |  05 Mar 2024",
                     "Unnamed patient\nPanoramic  |  Date unavailable"}));
    // The tooltip has no body part line, because that detail comes from a loaded row and this
    // study has none.
    EXPECT_EQ(ui.recent->item(1)->toolTip(),
              "Study UID: 1.2.999\nStudy type: X-ray\nViewer mode: 2D review");
    EXPECT_EQ(ui.recent->item(2)->toolTip(),
              Q("Study UID: " + Panoramic().studyInstanceUID +
                "\nStudy type: Panoramic\nViewer mode: 2D review\nBody part: JAW"));
    SaveScreenshot(*ui.browser, "browser-recent");

    QSignalSpy opened(ui.browser.get(), &StudyBrowserWidget::studyDoubleClicked);
    // Row 2 is opened before row 1, so the signals must follow the clicked row and not the order
    // of the list.
    BrowserParts::DoubleClick(ui.recent, ui.recent->item(2));
    BrowserParts::DoubleClick(ui.recent, ui.recent->item(1));
    ASSERT_EQ(opened.count(), 2);
    // Missing fields arrive as empty texts. The type and date borrowed for display are not passed
    // on.
    EXPECT_EQ(opened.at(0), (QVariantList{"", Q(Panoramic().studyInstanceUID), "", "", ""}));
    // The name is handed on as its two blanks, not as "Unnamed patient", and the date keeps its
    // time part.
    EXPECT_EQ(opened.at(1), (QVariantList{"gone", "1.2.999", "  ", "DX", "2024-03-05T10:20:00"}));
}

TEST_F(StudyBrowserTest, AFailedLoadShowsTheReasonAndKeepsTheRows) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    struct Case {
        const char* name;
        json faults;
        std::string reason;  // the start of it when it ends in "..."
    };
    const std::vector<Case> cases = {
        {"gateway fails", R"([{"route":"studies","status":500}])"_json, "Injected fault"},
        {"reply cut", R"([{"route":"studies","malformedJson":true}])"_json,
         "Invalid JSON returned by ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World().SetCloudFaults(c.faults);
        const std::size_t auditsBefore = RefreshAudits();
        // The log already holds lines from earlier cases, so only the growth counts.
        const std::size_t warningsBefore = LogLines("StudyBrowser").size();
        QTest::mouseClick(ui.refresh, Qt::LeftButton);
        ASSERT_TRUE(ui.WaitUntilLoaded());

        const std::string shown = ui.status->text().toStdString();
        const std::string expected = "Cannot load authorized studies: " + c.reason;
        if (expected.substr(expected.size() - 3) == "...") {
            // Compares the start only: the three dots are cut off and a backward search from
            // position 0 can match nowhere else.
            EXPECT_EQ(shown.rfind(expected.substr(0, expected.size() - 3), 0), 0u) << shown;
        } else {
            EXPECT_EQ(shown, expected);
        }
        // The object name marks the error state, so it is checked along with the text.
        EXPECT_EQ(ui.status->objectName(), "velkStatusError");
        EXPECT_EQ(ui.organization->count(), kOrgAStudies);
        const auto warnings = LogLines("StudyBrowser");
        // Exactly one warning for a failed load, and it carries the same sentence that the user
        // sees.
        ASSERT_EQ(warnings.size(), warningsBefore + 1);
        EXPECT_NE(warnings.back().find(R"("level":"warn")"), std::string::npos);
        EXPECT_NE(warnings.back().find(shown), std::string::npos);
        // Only a successful load is audited.
        EXPECT_EQ(RefreshAudits(), auditsBefore);
        if (std::string(c.name) == "gateway fails") SaveScreenshot(*ui.browser, "browser-error");
    }

    // Typing replaces the text but not the error look; the next load clears both.
    World().SetCloudFaults(json::array());
    const std::size_t auditsBefore = RefreshAudits();
    ui.search->setFocus();
    QTest::keyClicks(ui.search, "x");
    // No stored row contains an "x", so the local filter shows 0 of the 4 rows kept from before
    // the failures.
    EXPECT_EQ(ui.status->text(), Status(0, kOrgAStudies));
    EXPECT_EQ(ui.status->objectName(), "velkStatusError");
    // The disabled button marks the start of the search's load. The error look must go at that
    // moment, not when the answer arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.refresh->isEnabled(); }, 5000));
    EXPECT_TRUE(ui.status->objectName().isEmpty());
    ASSERT_TRUE(ui.WaitUntilLoaded());
    EXPECT_TRUE(WaitForRefreshAudits(auditsBefore + 1));
}

TEST_F(StudyBrowserTest, WithoutASessionTheSubtitleIsGeneralAndTheLoadIsRefused) {
    BrowserParts ui(std::make_shared<VelkApiClient>(Config()));
    // A refused load must enable the button again too, or this wait would run out.
    ASSERT_TRUE(ui.WaitUntilLoaded());
    EXPECT_EQ(ui.subtitle->text(), "Secure Velk Cloud workspace");
    EXPECT_EQ(ui.status->text(),
              "Cannot load authorized studies: Velk viewer session is not authenticated");
    EXPECT_EQ(ui.organization->count(), 0);
}

// Whether a load searched is what was asked, not what the field shows when the answer comes.
TEST_F(StudyBrowserTest, TheRefreshAuditSaysWhetherTheRequestSearched) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    const std::size_t auditsBefore = RefreshAudits();
    QTest::mouseClick(ui.refresh, Qt::LeftButton);
    // The answer is in, but the GUI thread has not handled it yet when the user types.
    ui.NewestLoad()->future().waitForFinished();
    // waitForFinished blocks this thread without turning its event loop, so the finished signal is
    // still queued. The typing below therefore comes before the browser handles the answer.
    ui.search->setFocus();
    QTest::keyClicks(ui.search, "panoram");

    // That answer, then the search's own load 350 ms later.
    ASSERT_TRUE(WaitForRefreshAudits(auditsBefore + 2));
    // The first load returned 4 studies and was asked without a search, so it must say false
    // although the field already holds text. Each fallback is the opposite of the expected value.
    EXPECT_EQ(RefreshAuditWithCount(kOrgAStudies)["details"].value("searchActive", true), false);
    EXPECT_EQ(RefreshAuditWithCount(1)["details"].value("searchActive", false), true);
}

TEST_F(StudyBrowserTest, AnAnswerOvertakenByASearchIsDropped) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    // One second is longer than the 350 ms pause after typing, so the search's load starts while
    // the first is still under way.
    World().SetCloudFaults(R"([{"route":"studies","delayMs":1000}])"_json);
    const std::size_t auditsBefore = RefreshAudits();
    QTest::mouseClick(ui.refresh, Qt::LeftButton);
    // A QPointer, because the browser may delete a watcher once its answer has been handled.
    QPointer<StudiesWatcher> first = ui.NewestLoad();
    ui.search->setFocus();
    QTest::keyClicks(ui.search, "panoram");
    EXPECT_EQ(BrowserParts::Texts(ui.organization),
              QStringList{"Alpha^Anna\nPanoramic  |  05 Mar 2024"});
    // A different newest watcher means that the second load has started and the first is now out
    // of date.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.NewestLoad() != first.data(); }, 5000));

    // The first answer is handled alone: it is stale and changes nothing.
    first->future().waitForFinished();
    // Delivers the events queued for this watcher alone, so the second answer cannot arrive in
    // between and hide a wrong reaction to the first.
    QCoreApplication::sendPostedEvents(first.data());
    EXPECT_FALSE(ui.refresh->isEnabled());
    EXPECT_EQ(ui.status->text(), "Loading authorized studies\u2026");
    // Still the one row left by the local filter; had the stale answer been used, the button would
    // be enabled and the status would show a count.
    EXPECT_EQ(ui.organization->count(), 1);

    ASSERT_TRUE(ui.WaitUntilLoaded());
    EXPECT_EQ(ui.status->text(), Status(1, 1));
    ASSERT_TRUE(WaitForRefreshAudits(auditsBefore + 1));
    // Two loads ran but just one audit follows, since the dropped answer is not reported.
    EXPECT_EQ(RefreshAudits(), auditsBefore + 1);
    EXPECT_EQ(AuditEvents("STUDIES_REFRESH").back()["details"].value("count", -1), 1);
}

// The list request and the audit post are slow; the GUI thread waits for neither.
TEST_F(StudyBrowserTest, ASlowGatewayNeverStallsTheWindow) {
    const auto loaded = LoadedBrowser();
    BrowserParts& ui = *loaded;
    // The audit delay is the longer one, so there is a clear span in which the list is shown and
    // its audit is still open.
    World().SetCloudFaults(
        R"([{"route":"studies","delayMs":1500},{"route":"viewerAudit","delayMs":3000}])"_json);
    const std::size_t auditsBefore = RefreshAudits();

    GuiStallMeter stall;
    stall.start();

    QTest::mouseClick(ui.refresh, Qt::LeftButton);
    // While the request runs, the filter still answers at once.
    ui.ChooseType("Panoramic");
    EXPECT_EQ(ui.organization->count(), 1);
    ui.ChooseType("All study types");
    ASSERT_TRUE(ui.WaitUntilLoaded());
    // Shows that the delay took effect; a quick answer would make the stall check below
    // meaningless.
    EXPECT_GE(stall.elapsedMs(), 1500);
    // The list is in while the audit post is still under way.
    EXPECT_EQ(ui.status->text(), Status(kOrgAStudies, kOrgAStudies));
    EXPECT_EQ(RefreshAudits(), auditsBefore);
    ASSERT_TRUE(WaitForRefreshAudits(auditsBefore + 1));
    stall.stop();

    // The audit is posted after the list has come in, so the delays add up: 1500 and 3000 ms.
    EXPECT_GE(stall.elapsedMs(), 4500);
    // A GUI thread that waited for either request would show a gap of at least 1500 ms, far above
    // the limit.
    EXPECT_LT(stall.longestGapMs(), 250)
        << "the GUI thread stalled for " << stall.longestGapMs() << " ms";
    // A nested event loop would keep the gaps short while the caller still waited, so it is
    // checked separately.
    EXPECT_EQ(stall.deepestLoopLevel(), 0) << "the GUI thread waited in a nested event loop";
    std::cout << "longest GUI stall during a slow refresh: " << stall.longestGapMs() << " ms\n";
}

// A session that expires while the browser is open: the next load says so.
TEST(StudyBrowserSessionTest, AnExpiredSessionIsReportedOnTheNextLoad) {
    VELK_REQUIRE_PRIVATE_NETWORK();
    UseStartupIdentity();
    WorldOptions options;
    // The short lifetime is why this test builds a world of its own instead of using the fixture.
    // The first load has to finish within these 3 seconds.
    options.sessionLifetimeSeconds = 3;
    options.studyASlices = 2;
    IntegrationWorld world(options);
    ApiClientConfig config;
    config.baseUrl = Q(world.CloudUrl());
    auto client = std::make_shared<VelkApiClient>(config);
    ASSERT_TRUE(client->Login(Q(world.Radiologist().email), Q(world.Radiologist().password)).ok);
    // Issued after the client's own token and with the same lifetime, so it does not expire before
    // it.
    const std::string laterToken = world.SignIn(world.Radiologist());

    BrowserParts ui(client);
    ASSERT_TRUE(ui.WaitUntilLoaded());
    // This world lists two studies, not the four that the fixture's tests see.
    ASSERT_EQ(ui.status->text(), Status(2, 2));
    // Once a token issued after the client's is refused, the client's has expired too.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return HttpGet(world.CloudUrl(), "/api/auth/me", laterToken).status == 401; },
        15000));

    QTest::mouseClick(ui.refresh, Qt::LeftButton);
    ASSERT_TRUE(ui.WaitUntilLoaded());
    EXPECT_EQ(ui.status->text(), "Cannot load authorized studies: Invalid or expired token");
    EXPECT_EQ(ui.status->objectName(), "velkStatusError");
    // The rows loaded before the session ended stay in the list.
    EXPECT_EQ(ui.organization->count(), 2);
}

}  // namespace
}  // namespace velk::test
