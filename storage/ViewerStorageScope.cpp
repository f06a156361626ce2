/*
 * Derives a directory name for one user of one organization from a SHA-256 digest, and turns such
 * a name into a path below the cache root after checking its form.
 */
#include "storage/ViewerStorageScope.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "storage/FileDigest.h"

namespace velk {

namespace {
constexpr qsizetype kScopeLength = 24;

bool IsHexDigit(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
}  // namespace

QString MakeViewerStorageScope(const QString& organizationId, const QString& userId) {
    if (organizationId.trimmed().isEmpty() || userId.trimmed().isEmpty()) {
        throw std::invalid_argument("Viewer storage requires organization and user identity");
    }
    // The separator keeps pairs apart: "ab" with "c" hashes ab|c, while "a" with "bc" hashes a|bc.
    const QByteArray identity = (organizationId + QLatin1Char('|') + userId).toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(identity.constData(), static_cast<size_t>(identity.size()), digest, &length,
                   EVP_sha256(), nullptr) != 1 ||
        length != 32) {
        throw std::runtime_error("Cannot compute the viewer storage scope");
    }
    const std::string hex = ToLowerHex(digest, length);
    // Keeps the first 24 of the digest's 64 hex digits, which is 12 of its 32 bytes.
    return QString::fromLatin1(hex.data(), kScopeLength);
}

std::filesystem::path ResolveScopedCacheRoot(const std::filesystem::path& cacheRoot,
                                             const QString& scope) {
    // Hex digits cannot form a separator or "..", so the scope stays one directory below the root;
    // uppercase digits pass too.
    if (scope.size() != kScopeLength || !std::all_of(scope.begin(), scope.end(), IsHexDigit)) {
        throw std::invalid_argument("Invalid viewer storage scope");
    }
    if (cacheRoot.empty()) throw std::invalid_argument("Viewer cache root is empty");
    return cacheRoot / scope.toStdString();
}

}  // namespace velk
