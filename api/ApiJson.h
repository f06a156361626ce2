#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace velk {

// The parsed JSON object of a reply; VelkApiError (0, "Invalid JSON returned by <label>: ...")
// when the bytes are no JSON object.
QJsonObject ParseJsonObject(const QByteArray& bytes, const char* label);

// The trimmed "error", else "message" text of an error body, else the fallback.
QString ExtractApiErrorMessage(const QByteArray& body, const QString& fallback);

// The trimmed "code" text of an error body, or empty.
QString ExtractApiErrorCode(const QByteArray& body);

}  // namespace velk
