/*
 * Turns a window position into a grey from 0 to 255, mirrored for the inverse table, and repeats
 * it in all three colour channels.
 */
#include "imaging/core/LookupTable.h"

#include <algorithm>
#include <cmath>

namespace velk::img {

std::uint8_t LookupTable::greyAt(double normalised) const {
    // The clamp keeps the cast in range; 0.5 scales to 127.5 and rounds to 128, or 127 when
    // inverted.
    const auto grey =
        static_cast<std::uint8_t>(std::lround(std::clamp(normalised, 0.0, 1.0) * 255.0));
    return type_ == LookupTableType::InverseGrayscale ? static_cast<std::uint8_t>(255 - grey)
                                                      : grey;
}

QRgb LookupTable::colour(double value, const LevelWindow& levelWindow) const {
    const int g = grey(value, levelWindow);
    return qRgb(g, g, g);
}

}  // namespace velk::img
