#pragma once

#include <QString>

namespace velk {

// Registers the "velk-viewer" URL scheme for the current user and the running executable: the
// desktop entry "velk-viewer.desktop" in the user's applications folder and its line in the
// [Default Applications] section of the user's mimeapps.list. True only when both are written.
bool RegisterUrlProtocolHandler();

// The same for a given executable, whose folder holds "resources/velk-icon.svg".
bool RegisterUrlProtocolHandlerFor(const QString& executablePath);

}  // namespace velk
