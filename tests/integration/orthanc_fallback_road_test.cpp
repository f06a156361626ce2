/*
 * Runs OrthancFallbackLoad under a real Qt event loop against the test world and checks which of
 * its signals arrive. Run connects a recorder to the signals, starts the road and pumps events
 * until the object is gone, then hands back what it saw as an Outcome. The road asks through a
 * callback whether its work is still wanted; the callback reads current_, which the tests switch
 * off at successive stages to see that late results are dropped.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include "OrthancRoadWorldTest.h"
#include "viewer/study/OrthancFallbackLoad.h"

namespace velk::test {
namespace {

// The road as the window drives it: the generation is "current" until the test moves it on.
class OrthancFallbackRoadTest : public OrthancRoadWorldTest {
protected:
    // An optional that stays empty means the signal never came, which is how a test tells silence
    // from an empty message.
    struct Outcome {
        bool loadStarted = false;
        std::optional<QString> failure;
        std::optional<OrthancImageLoadResult> result;
        Progress progress;
        // Starts true and is combined with &=, so one report from a wrong thread sticks. It also
        // stays true without any report, so a test must check that progress is not empty.
        bool progressOnGuiThread = true;
    };

    // Runs the road for `study` until the road object is gone (it deletes itself when done).
    Outcome Run(const std::string& studyOrthancId, const std::string& studyUid,
                OrthancFallbackLoad::ChooseSeries choose = FirstSeries(),
                std::function<void()> onLoadStarted = {}) {
        Outcome outcome;
        auto* road = new OrthancFallbackLoad(
            {Client(), kScope, QString::fromStdString(SessionFolder().string()), cache_,
             Q(studyOrthancId), Q(studyUid), std::make_shared<std::atomic<bool>>(false)},
            [this] { return current_; }, std::move(choose), nullptr);
        // These connections name no context object, so the lambdas run directly in the emitting
        // thread. That gives the thread comparison below its meaning, and lets onLoadStarted
        // change current_ before the emission returns.
        QObject::connect(road, &OrthancFallbackLoad::loadStarted, [&] {
            outcome.loadStarted = true;
            if (onLoadStarted) onLoadStarted();
        });
        QObject::connect(
            road, &OrthancFallbackLoad::progress, [&](const QString& text, int done, int total) {
                outcome.progress.emplace_back(text, done, total);
                outcome.progressOnGuiThread &= QThread::currentThread() == qApp->thread();
            });
        QObject::connect(road, &OrthancFallbackLoad::failed,
                         [&](const QString& message) { outcome.failure = message; });
        QObject::connect(road, &OrthancFallbackLoad::loaded,
                         [&](const OrthancImageLoadResult& result) { outcome.result = result; });
        // Taken before start(), so the pointer turns null however early the road deletes itself.
        const QPointer<OrthancFallbackLoad> alive(road);
        road->start();
        QElapsedTimer clock;
        clock.start();
        // The limit of 20 seconds turns a road that hangs into a failed expectation instead of a
        // blocked run.
        while (alive && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Without a running exec() loop, processEvents leaves deleteLater requests pending.
            // They must be sent explicitly, or the pointer would never turn null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_FALSE(alive) << "the road did not end";
        return outcome;
    }
    Outcome RunStudyA(OrthancFallbackLoad::ChooseSeries choose = FirstSeries(),
                      std::function<void()> onLoadStarted = {}) {
        return Run(World().StudyA().studyOrthancId, World().StudyA().studyInstanceUID,
                   std::move(choose), std::move(onLoadStarted));
    }

    static OrthancFallbackLoad::ChooseSeries FirstSeries() {
        // front() needs at least one listed series.
        return [](const std::vector<OrthancSeriesSummary>& series) { return series.front(); };
    }

    bool current_ = true;
};

TEST_F(OrthancFallbackRoadTest, ListsChoosesDownloadsAndReportsProgressOnTheGuiThread) {
    const Outcome outcome = RunStudyA();
    EXPECT_TRUE(outcome.loadStarted);
    EXPECT_FALSE(outcome.failure);
    ASSERT_TRUE(outcome.result);
    ExpectVolume(*outcome.result, "64x64x12");
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_EQ(outcome.progress.back(),
              std::make_tuple(QString("Building diagnostic volume"), -1, -1));
    EXPECT_TRUE(outcome.progressOnGuiThread);
}

TEST_F(OrthancFallbackRoadTest, FailuresOfTheListingAndTheChoiceAreReported) {
    // Another organization's study: the gateway's own refusal reaches the user unwrapped.
    Outcome refused = Run(World().StudyB().studyOrthancId, World().StudyB().studyInstanceUID);
    EXPECT_EQ(refused.failure, QString("Access to this resource is not allowed"));
    EXPECT_FALSE(refused.loadStarted);

    // An empty choice counts as a cancellation and is reported as a failure, not passed over in
    // silence.
    Outcome cancelled = RunStudyA([](const auto&) { return std::nullopt; });
    EXPECT_EQ(cancelled.failure, QString("Series selection cancelled. No images were loaded."));
    EXPECT_FALSE(cancelled.result);
}

TEST_F(OrthancFallbackRoadTest, ResultsOfAnAbandonedLoadAreDropped) {
    // The window moved on while the series were listed.
    current_ = false;
    Outcome listed = RunStudyA();
    EXPECT_FALSE(listed.loadStarted || listed.failure || listed.result);
    EXPECT_EQ(LogLines("Discarded stale Orthanc series-list result"), 1u);

    // ... while the chooser was open: no download starts and nothing is said.
    current_ = true;
    Outcome chosen = RunStudyA([this](const std::vector<OrthancSeriesSummary>& series) {
        // The chooser still returns a valid series, so the change of current_ is all that can stop
        // the load.
        current_ = false;
        return series.front();
    });
    EXPECT_FALSE(chosen.loadStarted || chosen.failure || chosen.result);

    // ... while the series downloaded.
    current_ = true;
    Outcome loaded = RunStudyA(FirstSeries(), [this] { current_ = false; });
    EXPECT_TRUE(loaded.loadStarted);
    EXPECT_FALSE(loaded.result);
    // The log is counted over all three runs, so 1 also shows that the first two never got as far
    // as a load result.
    EXPECT_EQ(LogLines("Discarded stale Orthanc study load result"), 1u);
}

}  // namespace
}  // namespace velk::test
