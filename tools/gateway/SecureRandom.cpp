/*
 * Turns bytes from OpenSSL's random generator into hex text, two characters for each byte, so
 * RandomHex(12) gives 24 characters.
 */
#include "tools/gateway/SecureRandom.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "storage/FileDigest.h"

namespace velk::gateway {

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw std::runtime_error("the random generator failed");
    return ToLowerHex(buffer.data(), buffer.size());
}

}  // namespace velk::gateway
