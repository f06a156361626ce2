#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velk {

// What a "velk-viewer://report?studyInstanceUID=...&apiBase=..." link asks for.
struct LaunchRequest {
    QString studyInstanceUID;  // trimmed, 1 to 64 characters, digits separated by single dots
    QString apiBase;           // normalised, or empty when the link gives none
};

// The first argument (the program path included) that is an acceptable launch link; arguments
// that fail any check are skipped silently.
std::optional<LaunchRequest> ParseLaunchRequest(const QStringList& arguments);

}  // namespace velk
