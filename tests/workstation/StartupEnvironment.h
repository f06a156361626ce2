#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "testsupport/TempDir.h"
#include "workstation/startup/Startup.h"

namespace velk::test {

// A fresh user for each test: HOME and the XDG folders in a temporary directory, and the
// application's identity set as start-up sets it, so that the settings file and the config
// folder land there. Each test runs in its own process, so the process-wide logger and
// telemetry start empty.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& [name, folder] : {std::pair{"HOME", "home"},
                                           {"XDG_CONFIG_HOME", "config"},
                                           {"XDG_CACHE_HOME", "cache"},
                                           {"XDG_DATA_HOME", "data"}}) {
            std::filesystem::create_directories(home_ / folder);
            qputenv(name, QFile::encodeName(QString::fromStdString((home_ / folder).string())));
        }
        ConfigureApplicationIdentity(*qApp);
        configDir_ = ConfigDirectory();
    }

    std::filesystem::path ConfigPath(const std::string& relative = {}) const {
        const std::filesystem::path root(QFile::encodeName(configDir_).toStdString());
        return relative.empty() ? root : root / relative;
    }

    // The log file's lines, after a flush.
    std::vector<std::string> LogLines() const {
        Logger::Instance().Flush();
        std::vector<std::string> lines;
        std::string text = ReadFileText(ConfigPath("logs/velk-desktop.log"));
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    // Lines of the log that contain the text.
    std::vector<std::string> LogLinesWith(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : LogLines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

    TempDir home_;
    QString configDir_;
};

// Runs the event loop until the predicate holds or the time-out passes.
inline bool WaitFor(const std::function<bool()>& predicate,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace velk::test
