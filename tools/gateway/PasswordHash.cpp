/*
 * Turns a password into a self-describing text and checks a password against such a text. The text
 * carries the iteration count and the salt, so verification repeats the derivation with the stored
 * values, and hashes made with an older count keep working after the default changes. Malformed
 * text yields false, whereas a failing derivation throws from both functions.
 */
#include "tools/gateway/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <vector>

#include "storage/FileDigest.h"
#include "tools/gateway/SecureRandom.h"

namespace velk::gateway {

namespace {

// This is the output size of SHA-256, so PBKDF2 computes a single block. Changing it makes every
// stored hash fail the length check in VerifyPassword.
constexpr std::size_t kHashBytes = 32;

std::vector<unsigned char> Derive(const std::string& password,
                                  const std::vector<unsigned char>& salt, int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

// Reads two lower-case digits per byte: "a7" goes from 10 to 10 * 16 + 7 = 167. On failure out may
// already hold the bytes before the bad digit, so callers must not use it then.
bool FromHex(const std::string& hex, std::vector<unsigned char>& out) {
    if (hex.empty() || hex.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = hex[j];
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= unsigned(c - 'a' + 10);
            else
                return false;
        }
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

}  // namespace

std::string HashPassword(const std::string& password, int iterations) {
    if (iterations < 1) throw std::invalid_argument("PBKDF2 needs at least one iteration");
    const std::string saltHex = RandomHex(16);
    std::vector<unsigned char> salt;
    // The derivation gets the decoded bytes, not the hex text, just as VerifyPassword does after
    // reading the salt back.
    FromHex(saltHex, salt);
    const auto hash = Derive(password, salt, iterations);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + saltHex + "$" +
           ToLowerHex(hash.data(), hash.size());
}

bool VerifyPassword(const std::string& password, const std::string& encoded) {
    const std::string prefix = "pbkdf2-sha256$";
    if (encoded.rfind(prefix, 0) != 0) return false;
    const auto first = encoded.find('$', prefix.size());
    // A missing first separator is passed on as npos, so the one check below covers both.
    const auto second = first == std::string::npos ? first : encoded.find('$', first + 1);
    if (second == std::string::npos) return false;
    int iterations = 0;
    // std::stoi throws both for text that does not start with a number and for one too large for
    // int.
    try {
        iterations = std::stoi(encoded.substr(prefix.size(), first - prefix.size()));
    } catch (const std::exception&) {
        return false;
    }
    std::vector<unsigned char> salt, expected;
    if (iterations < 1 || !FromHex(encoded.substr(first + 1, second - first - 1), salt) ||
        !FromHex(encoded.substr(second + 1), expected) || expected.size() != kHashBytes)
        return false;
    const auto actual = Derive(password, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

}  // namespace velk::gateway
