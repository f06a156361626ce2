/*
 * Prints a random 128-bit integer in decimal behind the 2.25 prefix.
 */
#include "tools/phantom/DicomUid.h"

#include <random>

namespace velk::phantom {

std::string NewDicomUid() {
    std::random_device device;
    __extension__ using U128 = unsigned __int128;
    U128 value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 32) | device();
    // Setting bit 120 also rules out zero and gives 37 to 39 digits, so 44 characters at most.
    value |= U128(1) << 120;  // keeps the length steady, well under 64 characters
    std::string digits;
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return "2.25." + digits;
}

}  // namespace velk::phantom
