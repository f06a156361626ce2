#pragma once

#include <string>

namespace velk {

// Escapes the five markup characters of a UTF-8 text and drops the characters XML cannot carry:
// control bytes other than tab, line feed and carriage return, U+FFFE, U+FFFF and UTF-8-encoded
// surrogates. Every other byte passes through.
std::string EscapeXml(const std::string& text);

}  // namespace velk
