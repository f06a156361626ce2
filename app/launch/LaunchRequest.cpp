#include "app/launch/LaunchRequest.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "app/launch/LaunchApiBase.h"

namespace velk {

namespace {

constexpr qsizetype kMaxStudyInstanceUidLength = 64;

bool IsStudyInstanceUid(const QString& uid) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(?:\\.[0-9]+)*$"));
    return uid.size() <= kMaxStudyInstanceUidLength && pattern.match(uid).hasMatch();
}

std::optional<LaunchRequest> ParseLaunchLink(const QString& argument) {
    const QUrl url(argument, QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    if (url.scheme().compare(QLatin1String("velk-viewer"), Qt::CaseInsensitive) != 0 ||
        url.host(QUrl::FullyDecoded).compare(QLatin1String("report"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }

    const QUrlQuery query(url);
    const QString uid =
        query.queryItemValue(QStringLiteral("studyInstanceUID"), QUrl::PrettyDecoded).trimmed();
    if (!IsStudyInstanceUid(uid)) return std::nullopt;

    const std::optional<QString> apiBase = NormalizeLaunchApiBase(
        query.queryItemValue(QStringLiteral("apiBase"), QUrl::PrettyDecoded));
    if (!apiBase) return std::nullopt;
    return LaunchRequest{uid, *apiBase};
}

}  // namespace

std::optional<LaunchRequest> ParseLaunchRequest(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (auto request = ParseLaunchLink(argument)) return request;
    }
    return std::nullopt;
}

}  // namespace velk
