// The built VELKWorkstation killed with SIGKILL at random moments of a study download into the
// archive, then started again and the same study opened: a partial archive is never reused,
// the study always opens, and nothing of the killed download is left after that open.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "ArchiveFolder.h"
#include "WorkstationEndToEnd.h"
#include "harness/LogFiles.h"
#include "storage/FindReusableStudyArchive.h"
#include "testsupport/KillTrials.h"

namespace velk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kTrials = 20;
// The gateway stalls each stream once, at a random byte, so that kills find it mid-transfer.
constexpr int kStallMs = 700;

// Where the kill is aimed: anywhere in the open, inside the commit, or just after the new
// archive took the old one's place.
enum class Aim { AnyMoment, InTheCommit, AtTheSwap };

struct Calibration {
    std::chrono::milliseconds open{0};    // double click to the archive in place
    std::chrono::milliseconds commit{0};  // staging manifest to the archive in place
};

class ArchiveKillTrials : public WorkstationEndToEnd {
protected:
    fs::path Archive() const {
        return world_->ArchiveDirectory(world_->DownloadArchive().studyInstanceUID);
    }
    bool ArchiveWhole() const {
        return !FindReusableStudyArchive(Archive(), world_->DownloadArchive()).empty();
    }
    void StallTheStream(std::mt19937_64& random) const {
        std::uniform_int_distribution<long long> at(
            0, static_cast<long long>(world_->DownloadCbctBytes()));
        world_->SetFaults(nlohmann::json::array({{{"route", "proxyDicomWeb"},
                                                  {"stallAfterBytes", at(random)},
                                                  {"stallMs", kStallMs}}}));
    }
    std::size_t Streams() const {
        return CountOccurrences(world_->GatewayRequestLog(), "/dicom-web/studies/");
    }

    // Polls until the predicate holds; false when the patience runs out first.
    template <typename Predicate>
    static bool PollUntil(Predicate predicate, std::chrono::milliseconds patience) {
        const auto deadline = Clock::now() + patience;
        while (!predicate()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(500us);
        }
        return true;
    }

    // The first open of the study, timed, with the stall the trials use.
    Calibration CalibrateOpen(std::mt19937_64& random) {
        StallTheStream(random);
        Calibration calibration;
        OpenStudy("Downloaded");
        const auto clicked = Clock::now();
        EXPECT_TRUE(PollUntil([&] { return CommitBegun(Archive()); }, 60s));
        const auto commitBegun = Clock::now();
        EXPECT_TRUE(PollUntil([&] { return ManifestInode(Archive()) != 0; }, 60s));
        const auto whole = Clock::now();
        calibration.open = std::chrono::duration_cast<std::chrono::milliseconds>(whole - clicked);
        calibration.commit =
            std::chrono::duration_cast<std::chrono::milliseconds>(whole - commitBegun);
        EXPECT_EQ(world_->Drive({"wait-for-study"}), 0);
        return calibration;
    }

    // Waits for the aimed moment after the double click, then kills.
    void KillWhen(Aim aim, const Calibration& calibration, std::uint64_t oldManifest,
                  std::mt19937_64& random) {
        const auto patience = calibration.open * 3;
        switch (aim) {
            case Aim::AnyMoment: {
                std::uniform_int_distribution<long> delay(0, calibration.open.count() * 6 / 5);
                std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
                break;
            }
            case Aim::InTheCommit: {
                PollUntil([&] { return CommitBegun(Archive()); }, patience);
                std::uniform_int_distribution<long> delay(
                    0, std::max<long>(calibration.commit.count(), 1));
                std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
                break;
            }
            case Aim::AtTheSwap:
                PollUntil([&] { return ManifestInode(Archive()) != oldManifest; }, patience);
                break;
        }
        world_->KillWorkstation();
    }

    // A new start after a kill: the e-mail is remembered, and the crash is noticed. A start
    // whose sign-in never shows is told, counted and made once more.
    void RestartAndOpen() {
        for (int attempt = 1;; ++attempt) {
            world_->StartWorkstation();
            std::string output;
            if (world_->Drive({"sign-in-again", WorkstationWorld::kPassword}, &output) == 0) break;
            ++startsWithoutSignIn_;
            std::cout << "[kill trials] no sign-in after a start: " << output
                      << "the workstation wrote: " << world_->WorkstationOutput() << std::endl;
            ASSERT_LT(attempt, 2) << "the sign-in never showed";
            world_->KillWorkstation();
        }
        ASSERT_EQ(world_->Drive({"wait-window", "^Velk Diagnostic Viewer "}), 0);
        ASSERT_EQ(world_->Drive({"press", "^Recover Session$", "Escape"}), 0);
        ASSERT_NO_FATAL_FAILURE(OpenStudy("Downloaded"));
    }

    int startsWithoutSignIn_ = 0;
};

TEST_F(ArchiveKillTrials, AKilledDownloadNeverLeavesAPartialArchiveOrLeftovers) {
    const std::uint64_t seed = KillTrialSeed();
    std::cout << "[kill trials] workstation study download: seed " << seed
              << " (VELK_KILL_SEED=" << seed << " repeats it)" << std::endl;
    std::mt19937_64 random(seed);
    const StudyArchiveRequest& request = world_->DownloadArchive();

    ASSERT_NO_FATAL_FAILURE(StartAndSignIn());
    const Calibration calibration = CalibrateOpen(random);
    std::cout << "[kill trials] an open takes " << calibration.open.count() << " ms, its commit "
              << calibration.commit.count() << " ms" << std::endl;

    std::array<int, kKillLandings> landings{};
    int opened = 0, reused = 0, downloaded = 0, damagedBefore = 0, leftAfterReopen = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial) + ", seed " + std::to_string(seed));
        const int pick = std::uniform_int_distribution<int>(0, 9)(random);
        const Aim aim = pick < 6 ? Aim::AnyMoment : pick < 8 ? Aim::InTheCommit : Aim::AtTheSwap;
        // Killed at the swap, a download replaces a damaged archive; others start from none too.
        const bool damage = aim == Aim::AtTheSwap || std::bernoulli_distribution(0.5)(random);

        ASSERT_EQ(world_->Drive({"press", "^Velk Diagnostic Viewer ", "ctrl+w"}), 0);
        if (damage) {
            DamageOneInstance(Archive(), request, random);
            ++damagedBefore;
        } else {
            fs::remove_all(Archive());
        }
        StallTheStream(random);
        const std::uint64_t oldManifest = ManifestInode(Archive());
        // The search of the last open still filters the list.
        ASSERT_NO_FATAL_FAILURE(OpenStudy(""));
        KillWhen(aim, calibration, oldManifest, random);

        const KillLanding landing = WhereTheKillLanded(Archive(), request);
        ++landings[static_cast<int>(landing)];
        const bool wholeAtKill = ArchiveWhole();
        world_->SetFaults(nlohmann::json::array());
        const std::size_t streamsBefore = Streams();

        ASSERT_NO_FATAL_FAILURE(RestartAndOpen());
        if (world_->Drive({"wait-for-study"}) != 0) {
            Screenshot("kill-trial-" + std::to_string(trial) + ".png");
            ADD_FAILURE() << "the study did not open after a kill " << KillLandingName(landing);
            continue;
        }
        ++opened;
        EXPECT_TRUE(ArchiveWhole()) << "the study opened from a complete archive";
        EXPECT_EQ(ArchiveStrayEntries(Archive(), request), std::vector<std::string>{});
        const std::vector<std::string> left = ArchiveLeftovers(Archive());
        EXPECT_EQ(left, std::vector<std::string>{}) << "after a kill " << KillLandingName(landing);
        leftAfterReopen += !left.empty();
        // The gateway logs a stream once its reply is out, which may trail the display a little.
        const bool streamed =
            PollUntil([&] { return Streams() > streamsBefore; }, wholeAtKill ? 0ms : 2000ms);
        (streamed ? downloaded : reused) += 1;
        EXPECT_EQ(streamed, !wholeAtKill)
            << (wholeAtKill ? "a whole archive is opened again" : "a partial one never is")
            << "; the kill landed " << KillLandingName(landing);
    }

    std::cout << "[kill trials] " << kTrials << " kills (" << damagedBefore
              << " replacing a damaged archive) landed:";
    for (int i = 0; i < kKillLandings; ++i)
        std::cout << (i ? ", " : " ") << KillLandingName(static_cast<KillLanding>(i)) << " "
                  << landings[i];
    std::cout << std::endl
              << "[kill trials] the study opened " << opened << " times after " << kTrials
              << " kills: " << reused << " from the archive, " << downloaded
              << " downloaded again; leftovers after the open " << leftAfterReopen
              << "; starts without a sign-in " << startsWithoutSignIn_ << std::endl;
    EXPECT_EQ(opened, kTrials);
    EXPECT_EQ(world_->StopWorkstation(), 0);
}

}  // namespace
}  // namespace velk::test
