#pragma once

// A real MainWindow on the offscreen platform, signed in to the cloud gateway of a real
// Orthanc, with the phantom CBCT's volume cache where the window reads it for study A.

#include "api/VelkApiClient.h"
#include "app/ApplicationStyleSheet.h"
#include "app/studylist/StudyBrowserWidget.h"
#include "core/LogSink.h"
#include "core/Logger.h"
#include "harness/SharedWorldTest.h"
#include "imaging/core/DataStorage.h"
#include "imaging/core/ImageGeometry.h"
#include "imaging/views/SliceViewWidget.h"
#include "storage/ViewerStorageScope.h"
#include "storage/VolumeCacheStudyDirectory.h"
#include "testsupport/GuiStallMeter.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CbctAnatomy.h"
#include "tools/phantom/CbctPhantom.h"
#include "tools/phantom/CbctVolumeCache.h"
#include "viewer/chrome/LoadingOverlay.h"
#include "viewer/chrome/ViewerHeader.h"
#include "workstation/window/MainWindow.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace velk::test {

using namespace std::chrono_literals;

// Runs the event loop until predicate holds or timeout passes; whether it held.
inline bool WaitFor(const std::function<bool()>& predicate,
                    std::chrono::milliseconds timeout = 10s) {
    return QTest::qWaitFor(predicate, static_cast<int>(timeout.count()));
}

// Applies pending layout changes and runs what is posted, so that the grid has placed its
// viewports; a grab then paints (and reslices) each view at its new size.
inline void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// A PNG of a picture in build/test-artifacts/window/mainwindow-<name>.png, to look at.
inline void SaveArtifact(const QImage& picture, const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts" / "window";
    std::filesystem::create_directories(folder);
    picture.save(QString::fromStdString((folder / ("mainwindow-" + name + ".png")).string()));
}

// The same of the widget as it is now. Pending layout requests are applied first, so that it
// shows what a person sees.
inline void SaveArtifact(QWidget& widget, const std::string& name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    SaveArtifact(widget.grab().toImage(), name);
}

// What the window shows once the posted work and paints have run: its backing store, as the
// screen would get it. grab() paints every widget afresh, so it would hide a view that was
// never asked to repaint.
inline QImage OnScreen(QWidget& window) {
    QCoreApplication::processEvents();
    return window.screen()->grabWindow(window.winId()).toImage();
}

// Every log line of the process, from any thread.
class CollectedLog : public ILogSink {
public:
    void Write(std::string_view line) override {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(line);
    }
    void Flush() override {}
    std::vector<nlohmann::json> Lines(const std::string& message) const {
        const std::lock_guard lock(mutex_);
        std::vector<nlohmann::json> found;
        for (const std::string& line : lines_) {
            nlohmann::json parsed = nlohmann::json::parse(line);
            if (parsed.value("message", "") == message) found.push_back(std::move(parsed));
        }
        return found;
    }
    std::size_t Count(const std::string& message) const { return Lines(message).size(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// The phantom's geometry and tissues, and what the window's default window (W 400, L 40)
// makes of them.
struct Phantom {
    phantom::CbctSpec spec;
    img::ImageGeometry geometry;

    Phantom() {
        spec.dimensions = {160, 160, 128};
        spec.spacing = {0.5, 0.5, 0.5};
        const phantom::CbctGeometry g = phantom::GeometryOf(spec);
        const auto vec = [](const std::array<double, 3>& a) { return img::Vec3{a[0], a[1], a[2]}; };
        geometry = img::ImageGeometry(
            vec(g.origin), img::Mat3(vec(g.row), vec(g.column), vec(g.normal)), vec(spec.spacing),
            {spec.dimensions[0], spec.dimensions[1], spec.dimensions[2]});
    }

    // The tissue at a world point when every point within radius millimetres has it too.
    static std::optional<phantom::Tissue> UniformTissue(const img::Vec3& p, double radius) {
        const phantom::Tissue tissue = phantom::TissueAt({p.x, p.y, p.z});
        for (const img::Vec3& step :
             {img::Vec3{radius, 0, 0}, img::Vec3{0, radius, 0}, img::Vec3{0, 0, radius}}) {
            for (const double sign : {-1.0, 1.0}) {
                const img::Vec3 q = p + step * sign;
                if (phantom::TissueAt({q.x, q.y, q.z}) != tissue) return std::nullopt;
            }
        }
        return tissue;
    }

    static int ExpectedGrey(phantom::Tissue tissue) {
        const double normalised =
            std::clamp((phantom::Hounsfield(tissue) + 160.0) / 400.0, 0.0, 1.0);
        return static_cast<int>(std::lround(normalised * 255.0));
    }
};

// How a view's picture compares with the phantom: a grid of its pixels that lie inside the
// volume, well within one tissue, each against the grey the tissue must show.
struct AnatomyCheck {
    int compared = 0;
    int matched = 0;
    std::set<int> greys;  // the distinct expected greys among the compared pixels
    std::string firstMismatch;

    bool showsThePhantom() const {
        return compared >= 50 && matched == compared && greys.size() >= 2;
    }
};

inline AnatomyCheck CompareWithPhantom(img::SliceViewWidget& view, const Phantom& phantom) {
    // The picture alone: the guide overlay above it draws its lines across the anatomy.
    img::SliceView& window = *view.renderWindow();
    const QImage shot = window.grab().toImage();
    AnatomyCheck check;
    // Below the corner label, which the view draws over its picture.
    for (int y = 30; y < shot.height() - 4; y += 9) {
        for (int x = 4; x < shot.width() - 4; x += 9) {
            const img::Vec3 world = window.widgetToWorld(QPointF(x + 0.5, y + 0.5));
            if (!phantom.geometry.isInside(world)) continue;
            // Half a voxel's diagonal and a margin: the nearest voxel has the same tissue.
            const auto tissue = Phantom::UniformTissue(world, 0.6);
            if (!tissue) continue;
            const int expected = Phantom::ExpectedGrey(*tissue);
            const int shown = qGray(shot.pixel(x, y));
            ++check.compared;
            check.greys.insert(expected);
            if (std::abs(shown - expected) <= 3) {
                ++check.matched;
            } else if (check.firstMismatch.empty()) {
                check.firstMismatch = "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                      ") shows " + std::to_string(shown) + ", expected " +
                                      std::to_string(expected);
            }
        }
    }
    return check;
}

// The suite's world, study A's volume cache written once, and a fresh signed-in window per
// test.
class WindowTest : public SharedWorldTest {
protected:
    static void SetUpTestSuite() {
        SharedWorldTest::SetUpTestSuite();
        if (!PrivateNetworkSkipReason().empty()) return;
        QCoreApplication::setOrganizationName(QStringLiteral("Brelmont"));
        QCoreApplication::setApplicationName(QStringLiteral("Velk Desktop Workstation"));
        // As start-up dresses the application, so the screenshots show what a person sees.
        qApp->setStyleSheet(ApplicationStyleSheet());
        cacheRoot_ = std::make_unique<TempDir>();
        WriteCache(World().StudyA().studyInstanceUID);
        log_ = std::make_shared<CollectedLog>();
        Logger::Instance().AddSink(log_);
    }
    static void TearDownTestSuite() {
        cacheRoot_.reset();
        SharedWorldTest::TearDownTestSuite();
    }

    void SetUp() override {
        SharedWorldTest::SetUp();
        if (IsSkipped()) return;
        QSettings().setValue(QStringLiteral("viewer/cacheDir"),
                             QString::fromStdString(cacheRoot_->path().string()));
        ApiClientConfig config;
        config.baseUrl = QString::fromStdString(World().CloudUrl());
        client_ = std::make_shared<VelkApiClient>(config);
        const Account& account = World().Radiologist();
        ASSERT_TRUE(client_
                        ->Login(QString::fromStdString(account.email),
                                QString::fromStdString(account.password))
                        .ok);
        window_ = std::make_unique<MainWindow>(
            std::make_shared<img::DataStorage>(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation), client_, false);
        window_->resize(1400, 900);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override {
        if (IsSkipped()) return;
        window_.reset();
        World().SetCloudFaults(nlohmann::json::array());
    }

    // The cache of a study of the radiologist's scope, written by the phantom.
    static std::filesystem::path StudyCacheDir(const std::string& studyInstanceUID) {
        const Account& account = World().Radiologist();
        return VolumeCacheStudyDirectory(
            cacheRoot_->path(),
            MakeViewerStorageScope(QString::fromStdString(account.organizationId),
                                   QString::fromStdString(account.userId))
                .toStdString(),
            studyInstanceUID);
    }
    static void WriteCache(const std::string& studyInstanceUID) {
        phantom::WriteCbctVolumeCache(StudyCacheDir(studyInstanceUID), Phantom().spec,
                                      studyInstanceUID);
    }

    // The study list's row of a study, once the list shows it; null after the time-out.
    QListWidgetItem* BrowserRow(const std::string& orthancId) const {
        QListWidgetItem* found = nullptr;
        WaitFor([&] {
            for (QListWidget* list : window_->findChildren<QListWidget*>()) {
                if (!list->isVisible()) continue;
                for (int i = 0; i < list->count(); ++i) {
                    QListWidgetItem* item = list->item(i);
                    if (item->data(StudyBrowserWidget::OrthancId).toString().toStdString() ==
                        orthancId) {
                        found = item;
                    }
                }
            }
            return found != nullptr;
        });
        return found;
    }
    // A double click on the study's row of the study list, as a person opens a study.
    void DoubleClickStudy(const std::string& orthancId) {
        QListWidgetItem* row = BrowserRow(orthancId);
        ASSERT_NE(row, nullptr) << "the study list never showed " << orthancId;
        QListWidget* list = row->listWidget();
        const QPoint at = list->visualItemRect(row).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    // Study A as the study list names it.
    void OpenStudyA() {
        const SeededSeries& a = World().StudyA();
        window_->openStudy(QString::fromStdString(a.studyOrthancId),
                           QString::fromStdString(a.studyInstanceUID), QStringLiteral("Alpha^Anna"),
                           QStringLiteral("CT"), QStringLiteral("20240105"));
    }
    QString StudyAUid() const { return QString::fromStdString(World().StudyA().studyInstanceUID); }
    // Study A opened from its volume cache and shown, with the layout settled.
    void OpenStudyAAndWait() {
        OpenStudyA();
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()))
            << Status().toStdString();
        Settle();
    }

    QString Status() const {
        return window_->findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
    }
    bool WaitForStatus(const QString& text, std::chrono::milliseconds timeout = 10s) {
        return WaitFor([&] { return Status() == text; }, timeout);
    }
    img::SliceViewWidget& View(const char* name) const {
        return *window_->findChild<img::SliceViewWidget*>(QString::fromUtf8(name));
    }
    ViewerHeader& Header() const { return *window_->findChild<ViewerHeader*>(); }
    LoadingOverlay& Overlay() const { return *window_->findChild<LoadingOverlay*>(); }
    QWidget& Volume3DPanel() const {
        return *window_->findChild<QWidget*>(QStringLiteral("volume3DPanel"));
    }
    QGridLayout& Grid() const {
        return *static_cast<QGridLayout*>(
            window_->findChild<QWidget*>(QStringLiteral("viewportGrid"))->layout());
    }
    // Row, column, row span and column span of a viewport in the grid; -1s when not in it.
    using Cell = std::array<int, 4>;
    static constexpr Cell kNotInGrid{-1, -1, -1, -1};
    Cell CellOf(QWidget& viewport) const {
        Cell cell = kNotInGrid;
        const int index = Grid().indexOf(&viewport);
        if (index >= 0) Grid().getItemPosition(index, &cell[0], &cell[1], &cell[2], &cell[3]);
        return cell;
    }
    // The cells of the axial, coronal and sagittal views and of the 3D panel.
    std::array<Cell, 4> Cells() const {
        return {CellOf(View("Axial")), CellOf(View("Coronal")), CellOf(View("Sagittal")),
                CellOf(Volume3DPanel())};
    }

    // The audit events the gateway recorded for a target.
    static std::size_t AuditCount(const std::string& event, const std::string& target) {
        std::ifstream in(World().Cloud().DataDir() / "audit.jsonl");
        std::size_t count = 0;
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
            if (entry.is_object() && entry.value("event", "") == event &&
                entry.value("targetId", "") == target) {
                ++count;
            }
        }
        return count;
    }

    // Runs action, then waits until until holds; the GUI thread's longest stall meanwhile.
    static std::chrono::milliseconds LongestStall(const std::function<void()>& action,
                                                  const std::function<bool()>& until) {
        GuiStallMeter stall;
        stall.start();
        action();
        const bool done = WaitFor(until, 20s);
        stall.stop();
        EXPECT_TRUE(done);
        return std::chrono::milliseconds(std::llround(stall.longestGapMs()));
    }

    // Answers the next modal message box with its default button; its text, once it showed.
    static std::shared_ptr<QString> AnswerNextMessageBox() {
        auto text = std::make_shared<QString>();
        auto* poll = new QTimer();
        QObject::connect(poll, &QTimer::timeout, [poll, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            *text = box->windowTitle() + QStringLiteral("|") + box->text();
            box->accept();
            poll->stop();
            poll->deleteLater();
        });
        poll->start(20);
        return text;
    }

    inline static std::unique_ptr<TempDir> cacheRoot_;
    inline static std::shared_ptr<CollectedLog> log_;
    std::shared_ptr<VelkApiClient> client_;
    std::unique_ptr<MainWindow> window_;
    Phantom phantom_;
};

}  // namespace velk::test
