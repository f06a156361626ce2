#pragma once

#include <QByteArray>

namespace velk {

// Returns the text of a mimeapps.list in which the [Default Applications] section maps
// mimeType to desktopId. Every other line stays as it was: an earlier line for mimeType in that
// section is replaced in place (later duplicates dropped), otherwise the line is added at the
// end of the section, or a new section is appended when there is none.
QByteArray SetDefaultApplication(const QByteArray& mimeAppsList, const QByteArray& mimeType,
                                 const QByteArray& desktopId);

}  // namespace velk
