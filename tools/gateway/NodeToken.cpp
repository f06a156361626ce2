/*
 * Packs a grant into a self-contained signed text and turns such a text back into a grant. The
 * form is the prefix, the claims as hex-encoded JSON, a dot, and the HMAC in hex. Hex never
 * contains a dot, so the first dot after the prefix splits the two parts. Both directions must
 * agree on the claim keys and on signing the hex text rather than the decoded JSON.
 */
#include "tools/gateway/NodeToken.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "storage/FileDigest.h"
#include "tools/gateway/SecureRandom.h"

namespace velk::gateway {

namespace {

constexpr const char* kPrefix = "vn1.";

std::string Signature(const std::string& payloadHex, const std::string& secret) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(payloadHex.data()), payloadHex.size(), mac, &size);
    return ToLowerHex(mac, size);
}

std::string HexOf(const std::string& text) {
    return ToLowerHex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Accepts lower-case digits only, which is what the issuing side writes. For example "7b" gives 7
// * 16 + 11 = 123, the character "{"; an odd length or a foreign character gives nothing.
std::optional<std::string> TextOfHex(const std::string& hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

}  // namespace

std::string IssueNodeToken(const Grant& grant, const std::string& secret) {
    // The random value makes two tokens for the same grant differ. The expiry is stored in whole
    // seconds, so a fraction of a second is cut off.
    const nlohmann::json claims = {
        {"n", RandomHex(16)},
        {"u", grant.userId},
        {"o", grant.organizationId},
        {"r", grant.role},
        {"c", grant.clinicId},
        {"e", std::chrono::duration_cast<std::chrono::seconds>(grant.expiresAt.time_since_epoch())
                  .count()}};
    const std::string payload = HexOf(claims.dump());
    return kPrefix + payload + "." + Signature(payload, secret);
}

std::optional<Grant> VerifyNodeToken(const std::string& token, const std::string& secret,
                                     const std::string& clinicId) {
    const std::string prefix = kPrefix;
    if (secret.empty() || token.rfind(prefix, 0) != 0) return std::nullopt;
    const auto dot = token.find('.', prefix.size());
    if (dot == std::string::npos) return std::nullopt;
    const std::string payload = token.substr(prefix.size(), dot - prefix.size());
    const std::string expected = Signature(payload, secret);
    const std::string given = token.substr(dot + 1);
    // The lengths must match first, because CRYPTO_memcmp reads expected.size() bytes from both
    // sides. Its running time does not depend on where they differ. The payload is decoded and
    // parsed only after this check.
    if (given.size() != expected.size() ||
        CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    const auto text = TextOfHex(payload);
    if (!text) return std::nullopt;
    const auto claims = nlohmann::json::parse(*text, nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    Grant grant{claims.value("u", ""), claims.value("o", ""), claims.value("r", ""),
                claims.value("c", ""),
                std::chrono::system_clock::time_point(std::chrono::seconds(claims.value("e", 0)))};
    // A token for another clinic is refused even when correctly signed, and one whose expiry
    // equals the current time has already expired.
    if (grant.clinicId != clinicId || grant.expiresAt <= std::chrono::system_clock::now())
        return std::nullopt;
    return grant;
}

}  // namespace velk::gateway
