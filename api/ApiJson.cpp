/*
 * Reads JSON reply bodies in two ways. The strict reader throws when the bytes hold no object,
 * while the two error-body readers share a lenient one that turns the same bytes into an empty
 * object, so a broken error body still yields the fallback text or an empty code.
 */
#include "api/ApiJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include "api/VelkApiError.h"

namespace velk {
namespace {

QJsonObject ObjectOrEmpty(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    return document.object();
}

}  // namespace

QJsonObject ParseJsonObject(const QByteArray& bytes, const char* label) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Status 0 marks a failure that did not come from an HTTP status.
        throw VelkApiError(0, "Invalid JSON returned by " + std::string(label) + ": " +
                                  error.errorString().toStdString());
    }
    return document.object();
}

QString ExtractApiErrorMessage(const QByteArray& body, const QString& fallback) {
    const QJsonObject object = ObjectOrEmpty(body);
    // A blank or non-string value counts as missing: {"error": " ", "message": "Busy"} gives
    // "Busy".
    for (const char* key : {"error", "message"}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty()) {
            return value.toString().trimmed();
        }
    }
    return fallback;
}

QString ExtractApiErrorCode(const QByteArray& body) {
    const QJsonValue code = ObjectOrEmpty(body).value(QLatin1String("code"));
    return code.isString() ? code.toString().trimmed() : QString();
}

}  // namespace velk
