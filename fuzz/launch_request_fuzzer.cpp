// The launch-link parser. Input: the program's arguments, separated by NUL bytes as in argv.
// An accepted link names a well-formed StudyInstanceUID and an API base that is either absent or
// already normalised: scheme and authority of a loopback or vendor host, no user information.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstddef>
#include <cstdint>

#include "FuzzExpect.h"
#include "FuzzInputParts.h"
#include "app/BuildValues.h"
#include "app/launch/LaunchApiBase.h"
#include "app/launch/LaunchRequest.h"

namespace {

using velk::fuzz::FuzzExpect;

void ExpectWellFormedUid(const QString& uid) {
    // Digits must stand on both sides of each dot, so "1.2.840" matches while "1..2", ".1" and
    // "1." do not, nor does an empty text. Being static, the pattern is built once for the many
    // inputs one process runs.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(?:\\.[0-9]+)*$"));
    FuzzExpect(uid.size() <= 64 && pattern.match(uid).hasMatch(),
               "the StudyInstanceUID is 1 to 64 digits in dot-separated groups");
}

void ExpectNormalisedBase(const QString& base) {
    // Empty stands for a link that names no API base, which is allowed.
    if (base.isEmpty()) return;
    // A second pass must change nothing; a base that still changes was handed over before it had
    // reached its final form.
    FuzzExpect(velk::NormalizeLaunchApiBase(base) == base, "the API base is already normalised");
    const QUrl url(base, QUrl::StrictMode);
    FuzzExpect(url.isValid(), "the API base is a valid address");
    FuzzExpect(url.userInfo().isEmpty() && !base.contains(QLatin1Char('@')),
               "the API base carries no user information");
    FuzzExpect(url.path().isEmpty() && !url.hasQuery() && !url.hasFragment(),
               "the API base is scheme and authority only");
    const QString scheme = url.scheme();
    const QString host = url.host(QUrl::FullyDecoded);
    const QString domain = velk::VendorServiceDomain().toLower();
    const bool loopback = host == QLatin1String("localhost") ||
                          host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
    // The dot in front keeps the match on a label boundary: with the domain "example.com",
    // "api.example.com" passes and "badexample.com" does not.
    const bool vendor = host == domain || host.endsWith(QLatin1Char('.') + domain);
    FuzzExpect(loopback || vendor, "the API base is a loopback or vendor host");
    FuzzExpect(scheme == QLatin1String("https") || (loopback && scheme == QLatin1String("http")),
               "the API base is https, or http on loopback");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QStringList arguments;
    // The length 1 is spelled out because a length found by looking for the terminator would be 0.
    for (const auto piece : velk::fuzz::SplitAt(velk::fuzz::AsText(data, size), {"\0", 1})) {
        arguments.append(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())));
    }
    const auto request = velk::ParseLaunchRequest(arguments);
    // A refusal is a valid answer to any input; only accepted links have promises to check.
    if (!request) return 0;
    ExpectWellFormedUid(request->studyInstanceUID);
    ExpectNormalisedBase(request->apiBase);
    return 0;
}
