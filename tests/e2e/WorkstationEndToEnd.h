#pragma once

// The fixture of the end-to-end tests: a fresh world each, screenshots kept as artifacts, and
// the checks that several roads share.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WorkstationWorld.h"
#include "harness/Loopback.h"

namespace velk::test {

class WorkstationEndToEnd : public ::testing::Test {
protected:
    void SetUp() override;

    static std::filesystem::path ArtifactDir();

    // A screenshot of the whole screen, kept as a test artifact.
    QImage Screenshot(const std::string& name) const;

    // Takes screenshots until one satisfies the predicate; the last one taken.
    template <typename Predicate>
    QImage ScreenshotWhen(const std::string& name, Predicate predicate,
                          std::chrono::seconds timeout = std::chrono::seconds(30)) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        QImage shot = Screenshot(name);
        while (!predicate(shot) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shot = Screenshot(name);
        }
        return shot;
    }

    // Starts the workstation and signs the clinician in by typing, up to the main window.
    void StartAndSignIn();
    // Double-clicks the first study that the search finds.
    void OpenStudy(const std::string& search);

    // The three MPR views show the phantom's anatomy: each view's slice in its frame, its
    // pixels in their tissue's brightness class, filling the view in one direction.
    void ExpectPhantomInMpr(const std::string& artifact, const phantom::CbctSpec& spec) const;

    // Each expected line in order, each after the one before it.
    static void ExpectInOrder(const std::string& log, const std::vector<std::string>& messages);

    std::unique_ptr<WorkstationWorld> world_;
};

}  // namespace velk::test
