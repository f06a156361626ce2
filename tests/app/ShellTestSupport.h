#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QSettings>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "testsupport/MemoryLogSink.h"
#include "testsupport/TempDir.h"

// What every test of the shell's widgets shares: the application as start-up sets it up,
// private settings, the log lines written, the audit events a gateway recorded, screenshots.
namespace velk::test {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The identity and font start-up gives the application. The font is one this machine lacks:
// the widgets must look right with the fallback the platform picks.
inline void UseStartupIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Brelmont"));
    QCoreApplication::setApplicationName(QStringLiteral("Velk Desktop Workstation"));
    QApplication::setFont(QFont(QStringLiteral("Poppins")));
}

// Points every default QSettings of the process at `dir`.
inline void UseSettingsFolder(const TempDir& dir) {
    const QString path = QString::fromStdString(dir.path().string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

// The lines logged under `component` since the test binary started.
inline std::vector<std::string> LogLines(const std::string& component) {
    static const auto sink = [] {
        auto memory = std::make_shared<MemoryLogSink>();
        Logger::Instance().AddSink(memory);
        return memory;
    }();
    std::vector<std::string> lines;
    for (const std::string& line : sink->lines)
        if (line.find("\"component\":\"" + component + "\"") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The events named `event` in a gateway's audit file, oldest first.
inline std::vector<nlohmann::json> AuditEvents(const std::filesystem::path& auditFile,
                                               const std::string& event) {
    std::vector<nlohmann::json> events;
    std::istringstream lines(ReadFileText(auditFile));
    for (std::string line; std::getline(lines, line);) {
        nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        if (parsed.is_object() && parsed.value("event", "") == event)
            events.push_back(std::move(parsed));
    }
    return events;
}

// build/test-artifacts/window/<name>.png, for a person to look at. Pending layout changes are
// applied first (nothing else is delivered), so a new text is shown with the room it needs.
inline void SaveScreenshot(QWidget& widget, const std::string& name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const std::filesystem::path dir =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts" / "window";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((dir / (name + ".png")).string())));
}

}  // namespace velk::test
