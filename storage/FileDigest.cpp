/*
 * Feeds a file block by block into an OpenSSL SHA-256 context, then has the raw digest written out
 * as hex text. The first step that fails ends the run with its own failure value and an empty hex
 * text.
 */
#include "storage/FileDigest.h"

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <vector>

#include "storage/ReadOnlyFile.h"

namespace velk {

namespace {
struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
}  // namespace

std::string ToLowerHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(size * 2, '0');
    // The high four bits come first, so the byte 0xA3 becomes 'a' and then '3'.
    for (std::size_t i = 0; i < size; ++i) {
        out[2 * i] = kHex[bytes[i] >> 4];
        out[2 * i + 1] = kHex[bytes[i] & 0x0F];
    }
    return out;
}

FileDigest Sha256HexOfFile(const std::filesystem::path& path) {
    std::optional<ReadOnlyFile> file = ReadOnlyFile::Open(path);
    if (!file) return {{}, DigestFailure::Open};
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
        return {{}, DigestFailure::Init};
    }
    std::vector<char> buffer(65536);
    for (;;) {
        const std::optional<std::size_t> got = file->Read(buffer.data(), buffer.size());
        if (!got) return {{}, DigestFailure::Read};
        if (*got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), *got) != 1) {
            return {{}, DigestFailure::Update};
        }
        // A short read is taken as the end of the file; a file of exactly 65536 bytes needs a
        // second read, which leaves nothing to hash.
        if (*got < buffer.size()) break;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 32) {
        return {{}, DigestFailure::Final};
    }
    return {ToLowerHex(digest, length), DigestFailure::None};
}

}  // namespace velk
