#pragma once

#include <QString>

namespace velk {

// Escapes a value of type string of a desktop entry: backslash, line feed, tab, carriage
// return, and a leading space, which a reader would otherwise drop.
QString EscapeDesktopEntryString(const QString& value);

// One Exec argument quoted by the desktop entry rules: enclosed in double quotes, with '"',
// '`', '$' and '\' preceded by a backslash and '%' doubled so that it is no field code.
// The result still goes through EscapeDesktopEntryString as part of the Exec value.
QString QuoteDesktopExecArgument(const QString& argument);

}  // namespace velk
