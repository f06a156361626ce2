#include "WindowTestSupport.h"

#include "RadiographPicture.h"

#include "app/settings/ViewerCacheSettings.h"
#include "harness/HttpCalls.h"
#include "storage/StudyArchiveDirectoryName.h"
#include "tools/phantom/RadiographWriter.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StatusLine.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/study/IncompleteDicomSeriesError.h"
#include "viewer/study/InconsistentDicomSeriesError.h"

#include <QAction>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QToolTip>

#include <sys/resource.h>

#include <csignal>

namespace velk::test {
namespace {

// No file of this process grows past 4 KiB while it lives: every write beyond fails with
// EFBIG ("File too large"), as on a full disk, and SIGXFSZ is ignored rather than fatal.
class SmallFileSizeLimit {
public:
    SmallFileSizeLimit() : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit small{4096, saved_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~SmallFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, handler_);
    }
    SmallFileSizeLimit(const SmallFileSizeLimit&) = delete;
    SmallFileSizeLimit& operator=(const SmallFileSizeLimit&) = delete;

private:
    void (*handler_)(int);
    rlimit saved_{};
};

// The PACS road: studies without a volume cache, uploaded to the real Orthanc for org-a's
// patient and read back through the gateway.
class OrthancRoadTest : public WindowTest {
protected:
    // The viewer needs both identifiers: openStudy takes the pair, and the status line after a
    // load ends with the DICOM UID.
    struct UploadedStudy {
        std::string orthancId;
        std::string studyInstanceUID;
    };

    static UploadedStudy UploadCbct(int slices) {
        phantom::CtSeriesSpec spec;
        spec.patientId = "PAT-A1";
        spec.slices = slices;
        const SeededSeries seeded = World().UploadSeries(spec);
        return {seeded.studyOrthancId, seeded.studyInstanceUID};
    }
    static phantom::RadiographSpec RadiographOf(phantom::RadiographKind kind) {
        phantom::RadiographSpec spec;
        spec.kind = kind;
        spec.patientId = "PAT-A1";
        spec.rows = 64;
        spec.columns = 96;
        return spec;
    }
    static UploadedStudy UploadRadiograph(phantom::RadiographKind kind) {
        TempDir dir;
        const std::string id =
            World()
                .Orthanc()
                .Upload(ReadFileText(phantom::WriteRadiograph(dir.path(), RadiographOf(kind))))
                .value("ParentStudy", "");
        const nlohmann::json study = HttpGet(World().OrthancUrl(), "/studies/" + id).Json();
        return {id, study["MainDicomTags"].value("StudyInstanceUID", "")};
    }

    void Open(const UploadedStudy& study, const QString& modality) {
        window_->openStudy(QString::fromStdString(study.orthancId),
                           QString::fromStdString(study.studyInstanceUID),
                           QStringLiteral("Alpha^Anna"), modality, QStringLiteral("20240105"));
    }
    QAction& RetryFromPacs() const {
        return *window_->findChild<HeaderBar*>()->retryFromPacsAction();
    }
    // Where a view lies in the window's pixels.
    QRect RegionOf(const char* view) const {
        img::SliceViewWidget& widget = View(view);
        return {widget.mapTo(window_.get(), QPoint(0, 0)), widget.size()};
    }
    static QString Loaded(const char* how, const UploadedStudy& study) {
        return QStringLiteral("Loaded %1 from Velk Cloud: %2")
            .arg(QString::fromUtf8(how), QString::fromStdString(study.studyInstanceUID));
    }
};

TEST_F(OrthancRoadTest, ACbctWithoutAVolumeCacheOpensFromThePacsInMpr) {
    const UploadedStudy study = UploadCbct(12);
    // Taken before Open. The later check for exactly one more line also fails when the volume is
    // displayed twice.
    const std::size_t displayed = log_->Count("DICOM fallback volume displayed");
    Open(study, QStringLiteral("CT"));
    ASSERT_TRUE(WaitForStatus(Loaded("volume", study), 30s)) << Status().toStdString();
    EXPECT_FALSE(Overlay().isVisible());
    EXPECT_TRUE(View("Axial").isEnabled());
    EXPECT_EQ(Header().modeBadge()->text(), QStringLiteral("MPR \u00B7 3D volume"));
    EXPECT_TRUE(Header().modeBadge()->toolTip().startsWith(
        QStringLiteral("Volumetric DICOM fallback loaded in MPR mode (CT).  |  Series: ")))
        << Header().modeBadge()->toolTip().toStdString();
    const auto lines = log_->Lines("DICOM fallback volume displayed");
    ASSERT_EQ(lines.size(), displayed + 1);
    // The 12 is the number of slices asked of UploadCbct.
    EXPECT_EQ(lines.back()["meta"]["dimensions"], "64x64x12");
    EXPECT_EQ(lines.back()["meta"]["mode"], "volume");
    Settle();
    SaveArtifact(*window_, "pacs-mpr");
    // Each view shows a picture of the series, not an empty background.
    for (const char* name : {"Axial", "Coronal", "Sagittal"}) {
        const QImage shot = View(name).grab().toImage();
        // Samples every seventh pixel in both directions, from row 30 down, and collects the
        // distinct greys. A plain background gives a single value, so at least three are required.
        std::set<int> greys;
        for (int y = 30; y < shot.height(); y += 7) {
            for (int x = 0; x < shot.width(); x += 7) greys.insert(qGray(shot.pixel(x, y)));
        }
        EXPECT_GE(greys.size(), 3u) << name;
    }
}

TEST_F(OrthancRoadTest, RadiographsOpenInTheTwoDReview) {
    struct Case {
        phantom::RadiographKind kind;
        const char* modality;
        const char* orientation;
        const char* artifact;
    };
    for (const Case& c : {Case{phantom::RadiographKind::Panoramic, "PX",
                               "Panorama corrected upright", "pacs-2d-panoramic"},
                          Case{phantom::RadiographKind::Cephalometric, "DX", "Original orientation",
                               "pacs-2d-ceph"}}) {
        SCOPED_TRACE(c.modality);
        const UploadedStudy study = UploadRadiograph(c.kind);
        const std::size_t displayed = log_->Count("DICOM fallback image displayed in 2D mode");
        // The study list may know no modality: the series' own one is shown.
        Open(study, QString());
        ASSERT_TRUE(WaitForStatus(Loaded("in 2D mode", study), 30s)) << Status().toStdString();
        // The review opens as its orientation controls do: the header names the orientation.
        EXPECT_EQ(Header().modeBadge()->toolTip(), QString::fromUtf8(c.orientation));
        EXPECT_EQ(window_->findChild<StudyControlsGroup*>()->orientationBadge()->text(),
                  QString::fromUtf8(c.orientation));
        const auto lines = log_->Lines("DICOM fallback image displayed in 2D mode");
        ASSERT_EQ(lines.size(), displayed + 1);
        EXPECT_EQ(lines.back()["meta"]["dimensions"], "96x64x1");
        EXPECT_EQ(lines.back()["meta"]["mode"], "2d");
        // The single view of the 2D review fills the grid; the other planes are gone.
        EXPECT_EQ(CellOf(View("Axial")), (std::array<int, 4>{0, 0, 1, 1}));
        EXPECT_FALSE(View("Coronal").isVisible());
        // The view is named by the modality, the series' own here.
        EXPECT_EQ(View("Axial").renderWindow()->cornerText().toStdString(), c.modality);
        Settle();
        SaveArtifact(*window_, c.artifact);
        window_->closeStudy();
        EXPECT_EQ(View("Axial").renderWindow()->cornerText().toStdString(), "Axial");
    }
}

// Mirror, Flip V, Rotate 180, Fit and Reset each show their picture on the screen at once, in
// every combination: read off what the window shows, not off a fresh grab, which would paint
// the view anew.
TEST_F(OrthancRoadTest, EachOrientationControlShowsItsPictureOnTheScreenAtOnce) {
    const ToolRailControls& rail = window_->findChild<ToolRail*>()->controls();
    const phantom::RadiographSpec spec = RadiographOf(phantom::RadiographKind::Cephalometric);
    const UploadedStudy study = UploadRadiograph(phantom::RadiographKind::Cephalometric);
    Open(study, QStringLiteral("DX"));
    ASSERT_TRUE(WaitForStatus(Loaded("in 2D mode", study), 30s)) << Status().toStdString();
    Settle();

    enum class Shown { AsStored, Mirrored, UpsideDown, Turned };
    const auto shares = [](const RadiographMatch& m) {
        return std::array<double, 4>{m.asStored, m.mirrored, m.upsideDown, m.turned};
    };
    struct Step {
        const char* name;
        QAbstractButton* control;
        const char* orientation;
        Shown shown;
        // Where the mark of the image's top-left corner lands.
        PictureCorner mark;
    };
    const Step steps[] = {
        {"opened", nullptr, "Original orientation", Shown::AsStored, PictureCorner::TopLeft},
        {"mirror", rail.mirror, "Mirrored left / right", Shown::Mirrored, PictureCorner::TopRight},
        {"mirror-flip", rail.flipVertical, "Rotated 180°", Shown::Turned,
         PictureCorner::BottomRight},
        {"flip", rail.mirror, "Flipped top / bottom", Shown::UpsideDown, PictureCorner::BottomLeft},
        {"flip-rotate", rail.rotate180, "Mirrored left / right", Shown::Mirrored,
         PictureCorner::TopRight},
        {"mirror-rotate", rail.rotate180, "Flipped top / bottom", Shown::UpsideDown,
         PictureCorner::BottomLeft},
        {"flip-flip", rail.flipVertical, "Original orientation", Shown::AsStored,
         PictureCorner::TopLeft},
        {"rotate", rail.rotate180, "Rotated 180°", Shown::Turned, PictureCorner::BottomRight},
        {"rotate-fit", rail.fitToView, "Rotated 180°", Shown::Turned, PictureCorner::BottomRight},
        {"rotate-reset", rail.resetView, "Original orientation", Shown::AsStored,
         PictureCorner::TopLeft},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.control != nullptr) QTest::mouseClick(step.control, Qt::LeftButton);
        const QImage screen = OnScreen(*window_);
        SaveArtifact(screen, std::string("pacs-2d-") + step.name);
        EXPECT_EQ(Header().modeBadge()->toolTip(), QString::fromUtf8(step.orientation));
        const RadiographMatch match = MatchRadiograph(screen, RegionOf("Axial"), spec);
        // The skull is nearly symmetric, so the corner mark tells which way it is shown.
        EXPECT_GE(shares(match)[static_cast<std::size_t>(step.shown)], 0.9);
        EXPECT_EQ(MarkerCorner(match, spec), step.mark)
            << "the marks show " << match.cornerMarkers[0] << ", " << match.cornerMarkers[1] << ", "
            << match.cornerMarkers[2] << ", " << match.cornerMarkers[3];
    }
}

// What every control shows and takes in each view mode: one table, against the window as the
// reader finds it without a study, with the cached CBCT in MPR and with a panoramic in the 2D
// review, and once more without a study after closing it.
TEST_F(OrthancRoadTest, EachControlIsEnabledAndCheckedAsItsViewModeSays) {
    const ToolRailControls& r = window_->findChild<ToolRail*>()->controls();
    StudyControlsGroup& h = *window_->findChild<StudyControlsGroup*>();
    struct Row {
        const char* name;
        QAbstractButton* button;
        // enabled, checked: in MPR, then in the 2D review
        std::array<bool, 2> mpr;
        std::array<bool, 2> twoD;
    };
    const Row rows[] = {
        {"W / L", r.windowLevel, {true, false}, {true, true}},
        {"Scroll", r.scroll, {true, false}, {false, false}},
        {"Pan", r.pan, {true, false}, {true, false}},
        {"Zoom", r.zoom, {true, false}, {true, false}},
        {"MPR lines", r.mprLines, {true, true}, {false, true}},
        {"MPR rotate", r.mprRotate, {true, false}, {false, false}},
        {"Thick slab", r.thickSlab, {true, false}, {false, false}},
        {"Length", r.length, {true, false}, {true, false}},
        {"Oval ROI", r.ovalRoi, {true, false}, {true, false}},
        {"Axial", r.planes[0], {true, true}, {false, false}},
        {"Coronal", r.planes[1], {true, false}, {false, false}},
        {"Previous", r.previous, {true, false}, {false, false}},
        {"Invert", r.invert, {false, false}, {true, false}},
        {"Mirror", r.mirror, {true, false}, {true, false}},
        {"Flip V", r.flipVertical, {true, false}, {true, true}},
        {"Quad", r.layouts[0], {true, true}, {true, false}},
        {"Single", r.layouts[1], {true, false}, {true, true}},
        // The header's study controls stay hidden, and with them disabled; they still show
        // the state their twins on the rail show.
        {"header crosshair", h.crosshairButton(), {false, true}, {false, true}},
        {"header axial", h.planeButtons()[0], {false, true}, {false, false}},
        {"header invert", h.invertButton(), {false, false}, {false, false}},
    };
    const auto expectMode = [&](const char* mode, auto column) {
        for (const Row& row : rows) {
            const std::array<bool, 2> expected = row.*column;
            EXPECT_EQ(row.button->isEnabled(), expected[0]) << mode << " " << row.name;
            EXPECT_EQ(row.button->isChecked(), expected[1]) << mode << " " << row.name;
        }
        EXPECT_EQ(r.slabMethod->isEnabled(), false) << mode;
        EXPECT_EQ(r.slabThickness->isEnabled(), false) << mode;
    };
    QAction& report = *window_->findChild<HeaderBar*>()->reportInWordAction();
    const auto expectNoStudy = [&](const char* when) {
        EXPECT_TRUE(window_->findChild<ToolRail*>()->isHidden()) << when;
        EXPECT_FALSE(report.isEnabled()) << when;
        EXPECT_FALSE(RetryFromPacs().isVisible()) << when;
    };

    expectNoStudy("before a study");
    OpenStudyAAndWait();
    EXPECT_TRUE(report.isEnabled());
    expectMode("MPR", &Row::mpr);

    const UploadedStudy panoramic = UploadRadiograph(phantom::RadiographKind::Panoramic);
    Open(panoramic, QStringLiteral("PX"));
    ASSERT_TRUE(WaitForStatus(Loaded("in 2D mode", panoramic), 30s)) << Status().toStdString();
    expectMode("2D", &Row::twoD);

    window_->closeStudy();
    expectNoStudy("after closing");
}

TEST_F(OrthancRoadTest, CancelDuringTheDownloadStopsIt) {
    const UploadedStudy study = UploadCbct(12);
    // Both download routes stall for 8 seconds after 100 bytes, which holds the load open long
    // enough to cancel it.
    World().SetCloudFaults(
        R"([{"route":"proxyDicomWeb","stallAfterBytes":100,"stallMs":8000},
            {"route":"proxyInstanceFile","stallAfterBytes":100,"stallMs":8000}])"_json);
    const std::size_t stale = log_->Count("Discarded stale Orthanc study load result");
    const std::size_t displayed = log_->Count("DICOM fallback volume displayed");
    Open(study, QStringLiteral("CT"));
    // The click must not come before the download has begun, so the test waits for the status that
    // announces it.
    ASSERT_TRUE(
        WaitFor([&] { return Status().startsWith("Loading selected DICOM series from"); }, 20s))
        << Status().toStdString();
    EXPECT_EQ(Status(), QStringLiteral("Loading selected DICOM series from Velk Cloud..."));
    QTest::mouseClick(Overlay().cancelButton(), Qt::LeftButton);
    // Neither this check nor the next one waits: the click itself must change the status and hide
    // the overlay.
    EXPECT_EQ(Status(), QStringLiteral("Study loading cancelled"));
    EXPECT_FALSE(Overlay().isVisible());
    // The task ends well before the stall would: its late result is dropped.
    EXPECT_TRUE(WaitFor(
        [&] { return log_->Count("Discarded stale Orthanc study load result") == stale + 1; }, 6s));
    // Checked again once the late result has arrived, since that is the moment when it could
    // overwrite the status or display the volume.
    EXPECT_EQ(Status(), QStringLiteral("Study loading cancelled"));
    EXPECT_EQ(log_->Count("DICOM fallback volume displayed"), displayed);
    EXPECT_FALSE(RetryFromPacs().isVisible());
}

TEST_F(OrthancRoadTest, AnIncompleteSeriesIsRefusedWithItsWarning) {
    const SeededSeries seeded = World().UploadStackWithForeignScout();

    const std::size_t displayed = log_->Count("DICOM fallback volume displayed");
    // Must be in place before Open, because the box appears during the load and needs an answer.
    // The shared text stays empty until then, which makes it the signal to wait for.
    const std::shared_ptr<QString> box = AnswerNextMessageBox();
    Open({seeded.studyOrthancId, seeded.studyInstanceUID}, QStringLiteral("CT"));
    ASSERT_TRUE(WaitFor([&] { return !box->isEmpty(); }, 30s)) << Status().toStdString();
    // Built with the viewer's own formatter, so the box and the status line are both held to the
    // same wording.
    const QString message = QString::fromStdString(FormatIncompleteSeriesMessage(10, 1));
    EXPECT_EQ(*box, QStringLiteral("Incomplete DICOM Series|") + message +
                        QStringLiteral("\n\nThe partial stack was not opened as a 3D volume. "
                                       "Wait for the PACS import to finish, click Retry from "
                                       "PACS, and select a complete diagnostic series."));
    EXPECT_EQ(Status(), QStringLiteral("Load failed \u2014 ") + message);
    // Mode None: the viewer is empty and its header, which would carry the note, is hidden.
    EXPECT_FALSE(Header().isVisible());
    EXPECT_EQ(log_->Count("DICOM fallback volume displayed"), displayed);
    EXPECT_TRUE(RetryFromPacs().isVisible());
    EXPECT_TRUE(RetryFromPacs().isEnabled());
    EXPECT_FALSE(Overlay().isVisible());
    SaveArtifact(*window_, "pacs-incomplete");
}

// Repeated positions are no import still running: the warning names that fault and asks for
// another series or a new copy of the study instead of waiting for the PACS.
TEST_F(OrthancRoadTest, ASeriesThatRepeatsPositionsIsRefusedWithItsOwnWarning) {
    phantom::CtSeriesSpec spec;
    spec.patientId = "PAT-A1";
    spec.slices = 6;
    spec.rows = spec.columns = 32;
    const SeededSeries seeded = World().UploadSeries(spec);
    // The same slices again, as other instances of the series at the same positions.
    spec.studyInstanceUID = seeded.studyInstanceUID;
    spec.seriesInstanceUID = seeded.seriesInstanceUID;
    World().UploadSeries(spec);

    const std::size_t displayed = log_->Count("DICOM fallback volume displayed");
    const std::shared_ptr<QString> box = AnswerNextMessageBox();
    Open({seeded.studyOrthancId, seeded.studyInstanceUID}, QStringLiteral("CT"));
    ASSERT_TRUE(WaitFor([&] { return !box->isEmpty(); }, 30s)) << Status().toStdString();
    const QString message = QString::fromStdString(FormatInconsistentSeriesMessage(12, 6));
    EXPECT_EQ(box->toStdString(),
              (QStringLiteral("Inconsistent DICOM Series|") + message +
               QStringLiteral("\n\nThe series repeats slice positions and cannot be "
                              "shown as one volume. Click Retry from PACS to select "
                              "another series, or ask for the study to be sent to the "
                              "PACS again."))
                  .toStdString());
    EXPECT_EQ(Status(), QStringLiteral("Load failed \u2014 ") + message);
    EXPECT_FALSE(Header().isVisible());
    EXPECT_EQ(log_->Count("DICOM fallback volume displayed"), displayed);
    EXPECT_TRUE(RetryFromPacs().isVisible());
    EXPECT_TRUE(RetryFromPacs().isEnabled());
    EXPECT_FALSE(Overlay().isVisible());
}

// A cache folder cleared in the settings means the default one: the PACS road archives the
// study there, beside the volume caches, and never in the folder the program was started from.
TEST_F(OrthancRoadTest, ABlankCacheFolderArchivesTheStudyInTheDefaultCache) {
    const UploadedStudy study = UploadCbct(12);
    const Account& account = World().Radiologist();
    const std::string scope = MakeViewerStorageScope(QString::fromStdString(account.organizationId),
                                                     QString::fromStdString(account.userId))
                                  .toStdString();
    const std::string directory = StudyArchiveDirectoryName(study.studyInstanceUID);
    const std::filesystem::path archive =
        std::filesystem::path(ViewerCacheDirDefault().toStdString()) / scope / directory;
    // Where the two blank values would put it, taken as folders of the working one.
    const std::filesystem::path working = std::filesystem::current_path();
    const std::filesystem::path strays[] = {working / scope, working / "  "};
    for (const char* blank : {"", "  "}) {
        SCOPED_TRACE(std::string("\"") + blank + "\"");
        QSettings().setValue(QStringLiteral("viewer/cacheDir"), QString::fromUtf8(blank));
        Open(study, QStringLiteral("CT"));
        ASSERT_TRUE(WaitForStatus(Loaded("volume", study), 30s)) << Status().toStdString();
        EXPECT_TRUE(std::filesystem::exists(archive / "dicom" / "archive-manifest.json"));
        for (const std::filesystem::path& stray : strays) {
            EXPECT_FALSE(std::filesystem::exists(stray)) << stray;
            std::filesystem::remove_all(stray);
        }
        window_->closeStudy();
        std::filesystem::remove_all(archive);
    }
}

TEST_F(OrthancRoadTest, RetryFromPacsAfterAFailureOpensTheStudy) {
    const UploadedStudy study = UploadCbct(12);
    // The failing study route makes the first load end in an error, which is what brings up the
    // retry action.
    World().SetCloudFaults(R"([{"route":"proxyStudy","status":500}])"_json);
    Open(study, QStringLiteral("CT"));
    ASSERT_TRUE(
        WaitFor([&] { return Status().startsWith(QStringLiteral("Load failed \u2014 ")); }, 30s))
        << Status().toStdString();
    EXPECT_TRUE(RetryFromPacs().isVisible());
    // An assertion rather than an expectation: QAction ignores a trigger while it is explicitly
    // disabled, and the rest of the test would then wait in vain.
    ASSERT_TRUE(RetryFromPacs().isEnabled());

    // The empty list replaces the fault. It has to come before the trigger, or the retry would
    // meet the same 500 again.
    World().SetCloudFaults(nlohmann::json::array());
    RetryFromPacs().trigger();
    // Read straight after the trigger, without waiting: the new load must announce itself and show
    // the overlay at once.
    EXPECT_EQ(Status(), QStringLiteral("Selecting the fastest authorized study source..."));
    EXPECT_TRUE(Overlay().isVisible());
    ASSERT_TRUE(WaitForStatus(Loaded("volume", study), 30s)) << Status().toStdString();
    EXPECT_FALSE(RetryFromPacs().isVisible());
    EXPECT_EQ(Header().modeBadge()->text(), QStringLiteral("MPR \u00B7 3D volume"));
}

// The tester's case: a download that finds no room, into a cache deep in the file system, in
// a window of 1600 by 1000. The path is longer than the status line; its cause must show.
TEST_F(OrthancRoadTest, ADownloadThatFindsNoRoomShowsItsCauseInTheStatusLine) {
    const UploadedStudy study = UploadCbct(4);
    TempDir cache;
    const std::filesystem::path deep =
        cache / "clinic-shared-storage" / "cone-beam-ct-archive-of-the-oral-surgery-department" /
        "referrals-awaiting-second-reading" / "velk-workstation-viewer-cache-for-radiology";
    QSettings().setValue(QStringLiteral("viewer/cacheDir"), QString::fromStdString(deep.string()));
    window_->resize(1600, 1000);
    auto* line = window_->findChild<StatusLine*>(QStringLiteral("statusLabel"));
    ASSERT_NE(line, nullptr) << "the status line is a plain label, which cuts a long text";
    {
        const SmallFileSizeLimit noRoom;
        Open(study, QStringLiteral("CT"));
        ASSERT_TRUE(WaitFor([&] { return Status().startsWith("Load failed \u2014 "); }, 30s))
            << Status().toStdString();
    }
    const QString cause = QStringLiteral(".dcm: File too large");
    const QString text = Status();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Load failed \u2014 Cannot write temporary DICOM "
                                               "file: ") +
                                QString::fromStdString(deep.string())))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(cause)) << text.toStdString();
    Settle();
    const QFontMetrics metrics = line->fontMetrics();
    ASSERT_GT(metrics.horizontalAdvance(text), line->contentsRect().width());
    const QString shown = line->displayedText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Load failed \u2014 Cannot write")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(cause)) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), line->contentsRect().width());

    // Hovering the line shows all of it; the log has every word.
    const QPoint at(20, line->height() / 2);
    QHelpEvent hover(QEvent::ToolTip, at, line->mapToGlobal(at));
    QApplication::sendEvent(line, &hover);
    EXPECT_EQ(QToolTip::text(), text);
    const auto failures = log_->Lines("Study load failed");
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures.back()["meta"]["reason"], text.mid(14).toStdString());
    SaveArtifact(*window_, "pacs-download-no-room");
}

}  // namespace
}  // namespace velk::test
