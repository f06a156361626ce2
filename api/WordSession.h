#pragma once

#include <QString>

namespace velk {

struct WordSession {
    QString sessionId;
    QString reportId;
    QString documentId;
    QString versionId;
    QString fileName;  // a safe local base name ending in ".docx"
    QString expiresAt;
};

}  // namespace velk
