/*
 * Drives the main window through opening studies from the local volume cache and checks the
 * screen, the log and the audit posts. A double click makes the window busy at once; the load then
 * ends in a displayed volume, a cancel, a hand-on to the PACS or an error box. Most checks on log
 * lines and audits compare with a count taken before the action, so earlier entries do not disturb
 * them. Audit posts travel apart from the display and are therefore awaited separately.
 */
#include "WindowTestSupport.h"

#include <QKeySequence>

namespace velk::test {
namespace {

using CacheRoadTest = WindowTest;

TEST_F(CacheRoadTest, ADoubleClickedCachedStudyOpensInMprWithThePhantomsAnatomyInEachView) {
    const std::size_t displayed = log_->Count("Volume displayed");
    const SeededSeries& a = World().StudyA();
    QListWidgetItem* row = BrowserRow(a.studyOrthancId);
    ASSERT_NE(row, nullptr);
    // Read before the open, so that the header can later be compared with what the row itself
    // showed.
    const QString patient = row->data(StudyBrowserWidget::PatientName).toString();
    const QString modality = row->data(StudyBrowserWidget::Modality).toString();
    const QString date = row->data(StudyBrowserWidget::StudyDate).toString();
    SaveArtifact(*window_, "signed-in");

    DoubleClickStudy(a.studyOrthancId);
    // Busy at once, before any reply has come back.
    EXPECT_EQ(Status(), QStringLiteral("Checking volume cache\u2026"));
    EXPECT_TRUE(Overlay().isVisible());
    EXPECT_EQ(Overlay().titleLabel()->text(), QStringLiteral("Checking volume cache\u2026"));
    EXPECT_EQ(Overlay().detailLabel()->text(),
              QStringLiteral("Checking the private local cache before using the network"));
    EXPECT_FALSE(View("Axial").isEnabled());
    // The browser is locked as well as the views, so no other study can be picked there while this
    // one loads.
    EXPECT_FALSE(window_->findChild<StudyBrowserWidget*>()->isEnabled());
    SaveArtifact(*window_, "open-busy");

    // The status names the study UID, so the wait cannot be satisfied by the load of another
    // study.
    ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()))
        << Status().toStdString();
    EXPECT_FALSE(Overlay().isVisible());
    EXPECT_TRUE(View("Axial").isEnabled());
    EXPECT_TRUE(window_->findChild<StudyBrowserWidget*>()->isEnabled());
    Settle();
    SaveArtifact(*window_, "open-mpr");
    for (const char* name : {"Axial", "Coronal", "Sagittal"}) {
        SaveArtifact(View(name), std::string("open-mpr-") + name);
        // Compares the grabbed pixels with the anatomy of the phantom, so a view that shows the
        // wrong plane or a wrong grey is caught, not just an empty one.
        const AnatomyCheck check = CompareWithPhantom(View(name), phantom_);
        EXPECT_TRUE(check.showsThePhantom())
            << name << ": " << check.matched << " of " << check.compared << " pixels, "
            << check.greys.size() << " tissues; " << check.firstMismatch;
    }
    // The header names the study the row named.
    EXPECT_TRUE(Header().isVisible());
    EXPECT_EQ(Header().titleLabel()->text(), patient.trimmed());
    // The UID is shortened to its first 18 and last 8 characters around an ellipsis: a UID of 40
    // characters takes up 27.
    EXPECT_EQ(Header().subtitleLabel()->text(),
              QStringLiteral("%1  \u00B7  %2  \u00B7  Study %3")
                  .arg(modality.trimmed(), date.trimmed(),
                       StudyAUid().left(18) + QStringLiteral("\u2026") + StudyAUid().right(8)));
    EXPECT_EQ(Header().modeBadge()->text(), QStringLiteral("MPR \u00B7 3D volume"));
    // The tooltip carries the modality just as the row gives it, while the subtitle above has it
    // trimmed.
    EXPECT_EQ(Header().modeBadge()->toolTip(),
              QStringLiteral("Volumetric study loaded in MPR mode (%1).").arg(modality));
    // The grid shows Quad: axial and coronal on top, sagittal and the 3D panel below.
    EXPECT_EQ(CellOf(View("Axial")), (std::array<int, 4>{0, 0, 1, 1}));
    // The four numbers are row, column, row span and column span: coronal sits in row 0, column 1
    // and covers one cell.
    EXPECT_EQ(CellOf(View("Coronal")), (std::array<int, 4>{0, 1, 1, 1}));
    EXPECT_EQ(CellOf(View("Sagittal")), (std::array<int, 4>{1, 0, 1, 1}));
    EXPECT_EQ(CellOf(Volume3DPanel()), (std::array<int, 4>{1, 1, 1, 1}));

    const auto lines = log_->Lines("Volume displayed");
    // Exactly one new line: the open must not display the volume twice. The check also makes sure
    // that there is a last line to read.
    ASSERT_EQ(lines.size(), displayed + 1);
    EXPECT_EQ(lines.back()["meta"]["study"], a.studyInstanceUID);
    EXPECT_EQ(lines.back()["meta"]["dims"], "160\u00D7160\u00D7128");
    // The post may arrive after the picture, so it is awaited and not read at once.
    EXPECT_TRUE(WaitFor([&] { return AuditCount("STUDY_OPEN", a.studyInstanceUID) > 0; }));
}

TEST_F(CacheRoadTest, TheWindowShowsTheLoadWhileTheOpenAuditIsStillOnItsWay) {
    // The gateway holds the audit post for 3 s: the open must neither wait for it nor stall.
    World().SetCloudFaults(R"([{"route":"viewerAudit","delayMs":3000}])"_json);
    const std::string uid = World().StudyA().studyInstanceUID;
    const std::size_t before = AuditCount("STUDY_OPEN", uid);
    // The first function starts the open, the second tells when it is finished; the longest gap on
    // the GUI thread in between is returned. Waiting there for the held post would cost about 3000
    // ms, far above the 250 ms allowed.
    const auto stall = LongestStall(
        [this] { OpenStudyA(); },
        [this] { return Status() == QStringLiteral("Loaded from local cache: ") + StudyAUid(); });
    std::cout << "longest stall of the GUI thread during the open: " << stall.count() << " ms\n";
    EXPECT_LT(stall, 250ms);
    // The post is held for 3 s, so an unchanged count at this point shows that the volume was on
    // display first. This needs the cached load to finish within those 3 s.
    EXPECT_EQ(AuditCount("STUDY_OPEN", uid), before) << "the display waited for the audit post";
    // The 10 s limit leaves ample room after the 3 s hold, and the exact count rules out a second
    // post.
    EXPECT_TRUE(WaitFor([&] { return AuditCount("STUDY_OPEN", uid) == before + 1; }, 10s));
}

TEST_F(CacheRoadTest, DoubleClickingTheStudyThatIsOpenDoesNothing) {
    const std::string orthancId = World().StudyA().studyOrthancId;
    DoubleClickStudy(orthancId);
    ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()));
    const std::string uid = World().StudyA().studyInstanceUID;
    // The audit of the first open has to be in before the count is taken, or its late arrival
    // would look like a post from the second double click.
    ASSERT_TRUE(WaitFor([&] { return AuditCount("STUDY_OPEN", uid) > 0; }));
    const std::size_t audits = AuditCount("STUDY_OPEN", uid);
    const std::size_t displayed = log_->Count("Volume displayed");
    // Leaves "Layout 1x2" in the status line as a marker: a new load would overwrite it with its
    // own busy text.
    window_->setLayout(ViewportLayout::SideBySide);

    DoubleClickStudy(orthancId);
    EXPECT_EQ(Status(), QStringLiteral("Layout 1x2"));
    EXPECT_TRUE(window_->findChildren<QFutureWatcherBase*>().isEmpty()) << "a load started";
    // Any audit post the open made runs on the pool: once the pool is idle it has arrived.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(log_->Count("Volume displayed"), displayed);
    EXPECT_EQ(AuditCount("STUDY_OPEN", uid), audits);
    EXPECT_EQ(CellOf(View("Coronal")), (std::array<int, 4>{0, 1, 1, 1}));
}

TEST_F(CacheRoadTest, CtrlWClosesTheStudyAndItOpensAgain) {
    OpenStudyA();
    ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()));
    // Moves away from Quad, so that finding the 3D panel in row 1, column 1 after the close shows
    // that Quad has been restored.
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    const std::size_t closed = log_->Count("Study closed");

    QTest::keyClick(window_.get(), Qt::Key_W, Qt::ControlModifier);
    // The key event is delivered within keyClick, so the close is complete here without any
    // waiting.
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    EXPECT_EQ(log_->Count("Study closed"), closed + 1);
    EXPECT_EQ(CellOf(Volume3DPanel()), (std::array<int, 4>{1, 1, 1, 1}));
    Settle();
    SaveArtifact(*window_, "closed");
    // Nothing of the study is left on screen: no pixel of the views matches its anatomy.
    EXPECT_EQ(CompareWithPhantom(View("Coronal"), phantom_).matched, 0);

    // A double click on the open study does nothing, so this second load also proves that the
    // close made the window forget the study.
    OpenStudyA();
    ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()));
    Settle();
    SaveArtifact(*window_, "reopened");
    EXPECT_TRUE(CompareWithPhantom(View("Sagittal"), phantom_).showsThePhantom());
}

TEST_F(CacheRoadTest, ACancelledLoadLeavesNothingAndItsLateResultIsDropped) {
    const std::size_t stale = log_->Count("Discarded stale volume-cache load result");
    const std::size_t displayed = log_->Count("Volume displayed");
    OpenStudyA();
    ASSERT_TRUE(Overlay().isVisible());
    // Clicked right after the open, while the load is still running. Cancelling frees the window
    // at once, but the load runs on and delivers its result later.
    QTest::mouseClick(Overlay().cancelButton(), Qt::LeftButton);
    EXPECT_EQ(Status(), QStringLiteral("Study loading cancelled"));
    EXPECT_FALSE(Overlay().isVisible());
    EXPECT_FALSE(Header().isVisible());
    EXPECT_TRUE(View("Axial").isEnabled());
    // The checks below only mean something once the late result has come in, and this log line is
    // the sign of it. Its study UID then tells whose result was dropped.
    ASSERT_TRUE(WaitFor(
        [&] { return log_->Count("Discarded stale volume-cache load result") == stale + 1; }));
    const auto dropped = log_->Lines("Discarded stale volume-cache load result");
    EXPECT_EQ(dropped.back()["meta"]["studyInstanceUID"], World().StudyA().studyInstanceUID);
    EXPECT_EQ(Status(), QStringLiteral("Study loading cancelled"));
    EXPECT_EQ(log_->Count("Volume displayed"), displayed);
    // Not one pixel may match the phantom: the dropped volume must not have reached the view.
    EXPECT_EQ(CompareWithPhantom(View("Axial"), phantom_).matched, 0);
    SaveArtifact(*window_, "cancelled");
}

TEST_F(CacheRoadTest, AStudyWithoutACacheIsHandedOnToThePacsRoadStillBusy) {
    const std::size_t fallbacks = log_->Count("Cache load failed \u2014 falling back to DICOM");
    // The PACS holds the series list back, so that the window is seen between the two roads.
    World().SetCloudFaults(R"([{"route":"proxyStudy","delayMs":3000}])"_json);
    DoubleClickStudy(World().CorpusCtStudyOrthancId());
    // The log line marks the moment when the cache road gives up; the 3 s hold on the series list
    // keeps the PACS road from finishing before the window is checked.
    ASSERT_TRUE(WaitFor([&] {
        return log_->Count("Cache load failed \u2014 falling back to DICOM") == fallbacks + 1;
    }));
    const auto lines = log_->Lines("Cache load failed \u2014 falling back to DICOM");
    EXPECT_EQ(lines.back()["meta"]["reason"],
              "Study is not available in the local cache \u2014 falling back to DICOM.");
    // No flicker of "Ready" between the two roads: the window stays busy for the PACS.
    EXPECT_EQ(Status(), QStringLiteral("Selecting the fastest authorized study source..."));
    EXPECT_TRUE(Overlay().isVisible());
    SaveArtifact(*window_, "fallback-busy");
    // Cancelling works on the second road too, and spares the test the rest of the delay.
    QTest::mouseClick(Overlay().cancelButton(), Qt::LeftButton);
    EXPECT_EQ(Status(), QStringLiteral("Study loading cancelled"));
}

// A study of the same organization whose cache is damaged beyond what the PACS could mend.
class BrokenCacheTest : public WindowTest {
protected:
    // Runs once for the suite. The base set-up comes first because World() is used below, and
    // nothing is uploaded when there is a reason to skip the private network.
    static void SetUpTestSuite() {
        WindowTest::SetUpTestSuite();
        if (!PrivateNetworkSkipReason().empty()) return;
        phantom::CtSeriesSpec spec;
        spec.patientId = "PAT-A1";
        spec.patientName = "Alpha^Anna";
        spec.studyDescription = "CBCT follow-up";
        broken_ = World().UploadSeries(spec);
        // A regular cache is written first, so that the reversed span below is the only damage and
        // decides which error appears.
        WriteCache(broken_.studyInstanceUID);
        const std::filesystem::path manifestPath =
            StudyCacheDir(broken_.studyInstanceUID) / "manifest.json";
        nlohmann::json manifest = nlohmann::json::parse(std::ifstream(manifestPath));
        // The first chunk now runs from slice 3 to slice 0. A start after the end is what the
        // expected message calls reversed.
        manifest["chunks"][0]["startSlice"] = 3;
        manifest["chunks"][0]["endSlice"] = 0;
        // Truncating replaces the whole manifest, and the temporary stream closes at the end of
        // the statement, so the file is complete before a test reads it.
        std::ofstream(manifestPath, std::ios::trunc) << manifest.dump();
    }
    inline static SeededSeries broken_;
};

TEST_F(BrokenCacheTest, ACriticalCacheFailureIsShownAndTheSameStudyCanBeOpenedAgain) {
    const std::string uid = broken_.studyInstanceUID;
    const QString reason =
        QStringLiteral("Cannot load study: Chunk slice span is reversed or outside volume depth");
    // The second attempt shows that a failed study is not remembered as open; otherwise its double
    // click would do nothing and no box would appear.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(testing::Message() << "attempt " << attempt);
        // Armed before the double click, so that the box is answered when it comes. The string
        // stays empty until then and afterwards holds title and text joined by a bar.
        const std::shared_ptr<QString> box = AnswerNextMessageBox();
        DoubleClickStudy(broken_.studyOrthancId);
        ASSERT_TRUE(WaitFor([&] { return !box->isEmpty(); })) << Status().toStdString();
        EXPECT_EQ(*box, QStringLiteral("Load Error|Could not load imaging data.\n\n") + reason +
                            QStringLiteral("\n\nCheck your Velk connection and confirm that the "
                                           "study is still available."));
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Ready")));
        // A failed open is audited too. The study was uploaded for this suite, so its count equals
        // the attempt: 1, then 2.
        EXPECT_TRUE(WaitFor(
            [&] { return AuditCount("STUDY_OPEN", uid) == static_cast<std::size_t>(attempt); }));
    }
    SaveArtifact(*window_, "cache-failure");
    // A study that opened fine is not reloaded by a second open.
    OpenStudyA();
    // After two failures the same window still loads a different study from its cache.
    ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()));
}

}  // namespace
}  // namespace velk::test
