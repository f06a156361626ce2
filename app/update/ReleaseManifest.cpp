/*
 * Decides whether the JSON of a release manifest offers an installer newer than the running
 * program. EvaluateReleaseManifest parses the body, applies the field rules, compares the versions
 * and only then looks at the size, so the first stage that fails picks the outcome. An equal or
 * older version is therefore reported as NotNewer even when its size is unusable. Nothing is kept
 * between calls except the compiled patterns, which are built on first use.
 */
#include "app/update/ReleaseManifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

#include "app/update/UpdateUrlTrust.h"

namespace velk {
namespace {

// anchoredPattern() gives \A...\z: unlike ^...$, a trailing line feed does not pass.
const QRegularExpression& VersionPattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
    return re;
}

const QRegularExpression& Sha256Pattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    return re;
}

const QRegularExpression& ThumbprintPattern() {
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{40,64}")));
    return re;
}

bool Matches(const QRegularExpression& re, const QString& text) {
    return re.match(text).hasMatch();
}

QString StringField(const QJsonObject& manifest, const char* key) {
    return manifest.value(QLatin1String(key)).toString();
}

double NumberField(const QJsonObject& manifest, const char* key) {
    return manifest.value(QLatin1String(key)).toDouble();
}

// A missing field, or one of another JSON type, reads as an empty string or 0. No rule here
// accepts those values, so absent fields fail without a check of their own.
bool FieldsPass(const QJsonObject& manifest, const QString& trustedDomain) {
    return NumberField(manifest, "schemaVersion") == 1.0 &&
           StringField(manifest, "product") == QLatin1String("Velk Diagnostic Viewer") &&
           StringField(manifest, "platform") == QLatin1String("windows-x64") &&
           StringField(manifest, "installerType") == QLatin1String("exe") &&
           Matches(VersionPattern(), StringField(manifest, "version")) &&
           IsTrustedUpdateUrl(QUrl(StringField(manifest, "url"), QUrl::TolerantMode),
                              trustedDomain) &&
           Matches(Sha256Pattern(), StringField(manifest, "sha256")) &&
           Matches(ThumbprintPattern(), StringField(manifest, "signerThumbprint"));
}

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

// Reading stops at the first character that fits neither a digit run nor a single dot:
// "1.02.3-beta" gives 1, 2, 3, and "1..2" gives only 1.
QStringList VersionSegments(const QString& version) {
    QStringList segments;
    qsizetype i = 0;
    while (i < version.size() && IsAsciiDigit(version[i])) {
        const qsizetype start = i;
        while (i < version.size() && IsAsciiDigit(version[i])) ++i;
        // The last digit is kept even when it is zero, so "000" becomes "0" and not an empty
        // segment.
        QString digits = version.mid(start, i - start);
        while (digits.size() > 1 && digits.front() == QLatin1Char('0')) digits.remove(0, 1);
        segments.append(digits);
        if (i < version.size() && version[i] == QLatin1Char('.'))
            ++i;
        else
            break;
    }
    return segments;
}

// For "1.10.0" against "1.9.9" the second segments differ in length, "10" being longer than "9",
// so the result is 1.
int CompareVersionSegments(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        // Segments are digit runs without leading zeros: the longer one is the larger number,
        // and equal lengths compare as text. No segment can overflow.
        if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
        if (const int c = a[i].compare(b[i]); c != 0) return c < 0 ? -1 : 1;
    }
    // All shared segments are equal here, so "1.2" against "1.2.0" gives -1.
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

ManifestEvaluation EvaluateReleaseManifest(const QByteArray& body, const QString& currentVersion,
                                           const QString& trustedDomain) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // The empty braces yield the default outcome, Invalid.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QJsonObject manifest = document.object();
    if (!FieldsPass(manifest, trustedDomain)) return {ManifestOutcome::FailedValidation, {}};

    const QString version = StringField(manifest, "version");
    const QStringList offered = VersionSegments(version);
    const QStringList running = VersionSegments(currentVersion);
    if (offered.isEmpty() || running.isEmpty()) return {ManifestOutcome::BadVersion, {}};
    if (CompareVersionSegments(offered, running) <= 0) return {ManifestOutcome::NotNewer, {}};

    // Fractions are dropped before the range check: 0.5 becomes 0 and is refused.
    const double size = std::trunc(NumberField(manifest, "sizeBytes"));
    // The negated form also refuses NaN, and the upper bound keeps the later cast to quint64
    // within range.
    if (!(size >= 1.0 && size <= static_cast<double>(kMaxOfferedInstallerBytes))) {
        return {ManifestOutcome::FailedValidation, {}};
    }
    ReleaseOffer offer{version, QUrl(StringField(manifest, "url"), QUrl::TolerantMode),
                       StringField(manifest, "sha256"), static_cast<quint64>(size)};
    return {ManifestOutcome::Offer, offer};
}

}  // namespace velk
