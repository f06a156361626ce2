#pragma once

#include <QString>

namespace velk {

// The server's document name becomes a local file name, so only a plain base name ending in
// ".docx" is kept: the part after the last "/" or "\", without "..", control characters or
// more than 128 characters. Anything else gives "VELK-Report.docx".
QString SafeWordFileName(const QString& serverFileName);

}  // namespace velk
