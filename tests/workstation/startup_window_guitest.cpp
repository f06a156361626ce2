/*
 * Drives the visible part of start-up with a real event loop: message boxes, the main window,
 * sign-in, termination signals, updates and the launch study. Calls that block in an event loop of
 * their own are handled by queueing a timer first, which then acts from inside that loop. Other
 * tests use WaitFor to let events run until a condition holds or the time is up. The order of
 * set-up matters with signals, whose handlers have to be in place before a test raises one.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>

#include <csignal>

#include "StartupEnvironment.h"
#include "app/ApplicationStyleSheet.h"
#include "app/update/DesktopUpdateService.h"
#include "workstation/startup/LaunchReportHandOver.h"
#include "workstation/startup/SessionLock.h"
#include "workstation/startup/ShowMainWindow.h"
#include "workstation/startup/StartupApiClient.h"
#include "workstation/startup/StartupFailure.h"
#include "workstation/startup/StartupSignIn.h"
#include "workstation/startup/StartupUpdates.h"
#include "workstation/startup/TerminationSignals.h"

namespace velk {
namespace {

using test::StartupTest;
using test::WaitFor;

// A main window that counts the closes that reach it.
class CountingWindow : public QMainWindow {
public:
    int closes = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        // Accepting the event lets the window close, as an ordinary main window with nothing to
        // save would.
        event->accept();
    }
};

TEST_F(StartupTest, TheLookIsTheThemeTheIconAndTheFont) {
    ApplyApplicationLook(*qApp);

    EXPECT_EQ(qApp->styleSheet(), ApplicationStyleSheet());
    EXPECT_EQ(QApplication::font().family(), "Poppins");
    EXPECT_FALSE(QApplication::font().italic());
    // The icon comes from the resources copied beside the executable.
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // An icon can be non-null and still have no image to draw, so a pixmap is requested as well.
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
}

TEST_F(StartupTest, ARefusedEndpointShowsTheConfigurationBox) {
    QString title, text;
    int buttons = 0;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Showing the box blocks until it is answered, so this is queued beforehand and runs in the
    // box's own loop. It copies what it sees, because the box may be gone once the call returns,
    // and then clicks OK to let it return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons().size();
        icon = box->icon();
        // No main window exists at this stage, so the box has to stand by itself.
        EXPECT_EQ(box->parentWidget(), nullptr);
        box->button(QMessageBox::Ok)->click();
    });

    ShowInvalidApiEndpoint(CreateApiClient("http://api.example.org").refusal);

    EXPECT_EQ(title, "Velk Viewer configuration");
    EXPECT_EQ(text,
              "The secure API endpoint is invalid.\n\nVelk API URL must use HTTPS (HTTP is "
              "allowed only for loopback development)");
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(StartupTest, AWorkspaceThatCannotBeBuiltEndsTheRunWithoutACrashLock) {
    ConfigureLogging(configDir_);
    // The lock is taken before the failure, as in a real run, so that its removal can be checked.
    SessionLock sessionLock(configDir_);
    QString text;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Velk Diagnostic Viewer");
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });

    ReportWorkspaceFailure(sessionLock, "Unable to create the private viewer session cache");

    EXPECT_EQ(text,
              "The workspace could not be opened.\n\nUnable to create the private viewer session "
              "cache");
    // The failure was reported to the user, so the next start must not mistake this run for a
    // crash.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath("session.lock")));
    const auto lines = LogLinesWith("The workspace window could not be built");
    ASSERT_EQ(lines.size(), 1u);
    // Searches the raw JSON text, which holds as long as the log writes no spaces around the
    // colon.
    EXPECT_NE(lines[0].find("\"level\":\"error\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"reason\":\"Unable to create the private viewer session cache\""),
              std::string::npos);
}

TEST_F(StartupTest, TheMainWindowOpensOverTheScreensAvailableArea) {
    // The area without panels and docks, which may be smaller than the screen and need not start
    // at 0,0.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QSize minimum;
        QSize expected;
    };
    // A minimum larger than the screen still holds.
    const Case cases[] = {{{300, 200}, available.size()},
                          {available.size() + QSize(100, 50), available.size() + QSize(100, 50)}};
    for (const Case& c : cases) {
        QMainWindow window;
        window.setMinimumSize(c.minimum);
        ShowMainWindow(window);
        // The window system may apply the size later, so the test waits for it. The same
        // comparison below prints both sizes if it fails.
        EXPECT_TRUE(WaitFor([&] { return window.size() == c.expected; }));
        EXPECT_TRUE(window.isMaximized());
        EXPECT_EQ(window.size(), c.expected);
        EXPECT_EQ(window.frameGeometry().topLeft(), available.topLeft());
    }
}

TEST_F(StartupTest, SignInReportsWhetherTheDialogWasAccepted) {
    TerminationSignals termination;
    for (const bool accept : {true, false}) {
        QDialog dialog;
        // With the dialog as its context, the timer cannot fire after the dialog is destroyed.
        QTimer::singleShot(0, &dialog, [&] { accept ? dialog.accept() : dialog.reject(); });
        EXPECT_EQ(RunSignIn(dialog, termination), accept);
    }
}

// The parameter is the signal number, so each test below runs once for every signal listed further
// down.
class TerminationSignal : public StartupTest, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignal, RejectsTheSignInDialog) {
    TerminationSignals termination;
    // Has to hold before the signal is raised: without a handler, the default action of these
    // signals would end the test process.
    ASSERT_TRUE(termination.isActive());
    QDialog dialog;
    // Raised from within the dialog's loop, so the signal arrives while RunSignIn is waiting.
    QTimer::singleShot(0, [&] { ::raise(GetParam()); });

    EXPECT_FALSE(RunSignIn(dialog, termination));
}

TEST_P(TerminationSignal, ClosesTheMainWindowThroughItsNormalClose) {
    ConfigureLogging(configDir_);
    TerminationSignals termination;
    CountingWindow window;
    window.show();
    // Connects the signal to this window; during sign-in the same object is passed to RunSignIn
    // instead.
    CloseOnTermination(termination, window);
    bool loopEnded = false;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { loopEnded = true; });
    QTimer::singleShot(0, [&] { ::raise(GetParam()); });

    // Returns because closing the last visible window makes Qt quit the loop. The exit code is 0,
    // so a termination signal counts as a normal end.
    EXPECT_EQ(qApp->exec(), 0);

    EXPECT_TRUE(loopEnded);
    // Exactly one close: the signal must go through closeEvent, and must not close the window a
    // second time on the way out.
    EXPECT_EQ(window.closes, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(LogLinesWith("Closing on a termination signal").size(), 1u);
    // The signal's number is logged as a string; SIGTERM, which is 15 on Linux, gives
    // "signal":"15".
    EXPECT_EQ(LogLinesWith("\"signal\":\"" + std::to_string(GetParam()) + "\"").size(), 1u);
}

// The abbreviation leaves out the SIG prefix, so the case for SIGTERM is called TERM.
INSTANTIATE_TEST_SUITE_P(Startup, TerminationSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(StartupTest, TheSignalHandlersAreGivenBackAfterwards) {
    // Passing no new action makes sigaction only read the current one.
    struct sigaction before = {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        TerminationSignals termination;
        // Signal handlers belong to the whole process, so a second instance stays inactive. It is
        // also destroyed first, and the handlers are compared after both are gone.
        TerminationSignals second;
        EXPECT_TRUE(termination.isActive());
        EXPECT_FALSE(second.isActive()) << "one instance per process";
    }
    struct sigaction after = {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    // A new instance can become active again, so the limit is one at a time and not one for the
    // whole run.
    EXPECT_TRUE(TerminationSignals().isActive());
}

TEST_F(StartupTest, TheUpdateServiceWaitsHiddenUnderTheMainWindow) {
    QMainWindow window;
    const UpdateServiceParts parts = StartUpdateService(window);

    ASSERT_NE(parts.service, nullptr);
    ASSERT_NE(parts.progress, nullptr);
    // As children of the window, the service and the dialog are deleted with it; the returned
    // pointers do not own them.
    EXPECT_EQ(parts.service->parent(), &window);
    EXPECT_EQ(parts.progress->parent(), &window);
    EXPECT_EQ(parts.progress->windowTitle(), "Velk Diagnostic Viewer");
    EXPECT_EQ(parts.progress->labelText(), "Downloading the update...");
    EXPECT_EQ(parts.progress->minimum(), 0);
    EXPECT_EQ(parts.progress->maximum(), 100);
    EXPECT_EQ(parts.progress->minimumDuration(), 0);
    // With automatic closing and resetting off, reaching 100 does not hide the dialog or set it
    // back; that is left to the code that uses it.
    EXPECT_FALSE(parts.progress->autoClose());
    EXPECT_FALSE(parts.progress->autoReset());
    EXPECT_FALSE(parts.progress->isModal());
    // It must not pop up by itself after its minimum duration.
    QElapsedTimer shown;
    shown.start();
    WaitFor([&] { return shown.elapsed() > 200; });
    EXPECT_FALSE(parts.progress->isVisible());
}

TEST_F(StartupTest, TheUpdateCheckStartsOnceAfterItsDelay) {
    QMainWindow window;
    QElapsedTimer sinceStart;
    // Started before the service, so the time measured can only be longer than the service's own
    // delay, never shorter.
    sinceStart.start();
    const UpdateServiceParts parts = StartUpdateService(window);
    std::vector<qint64> checkEnds;
    // A check ends in one of three signals. All of them are recorded, so the test does not depend
    // on the outcome.
    const auto recordEnd = [&] { checkEnds.push_back(sinceStart.elapsed()); };
    QObject::connect(parts.service, &DesktopUpdateService::CheckFailed, recordEnd);
    QObject::connect(parts.service, &DesktopUpdateService::NoUpdateAvailable, recordEnd);
    QObject::connect(parts.service, &DesktopUpdateService::UpdateAvailable, recordEnd);

    // Nothing answers here: the check fails, but only once it has been made.
    ASSERT_TRUE(WaitFor([&] { return !checkEnds.empty(); }, std::chrono::seconds(20)));
    EXPECT_GE(checkEnds[0], 1500);
    // The condition is never true, so this waits the full time while events run. It is longer than
    // the 1500 ms above, which gives a timer repeating at that interval time to fire again.
    WaitFor([] { return false; }, std::chrono::milliseconds(1700));
    EXPECT_EQ(checkEnds.size(), 1u);
}

TEST_F(StartupTest, TheLaunchStudyIsHandedOverOnTheFirstPass) {
    QMainWindow window;
    QStringList opened;
    OpenLaunchReportLater(&window, "1.2.840.10008.1",
                          [&](const QString& uid) { opened.append(uid); });
    EXPECT_TRUE(opened.isEmpty()) << "not before the event loop runs";

    ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }));
    // A little more time for events, so that a second hand-over of the same study would show up in
    // the list.
    WaitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(opened, QStringList{"1.2.840.10008.1"});
}

TEST_F(StartupTest, NoHandOverOnceTheWindowIsGone) {
    auto window = std::make_unique<QMainWindow>();
    bool opened = false;
    OpenLaunchReportLater(window.get(), "1.2.3", [&](const QString&) { opened = true; });
    // The window goes before the event loop has run, so the hand-over is still pending and has to
    // be dropped with it.
    window.reset();

    WaitFor([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace velk
