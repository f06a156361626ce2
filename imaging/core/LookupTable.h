#pragma once

#include "imaging/core/LevelWindow.h"

#include <QColor>

#include <cstdint>

namespace velk::img {

enum class LookupTableType { Grayscale, InverseGrayscale };

// Maps windowed values to screen colours: the level window applies first, then the table.
class LookupTable {
public:
    LookupTable() = default;
    explicit LookupTable(LookupTableType type) : type_(type) {}

    LookupTableType type() const { return type_; }
    // The grey of a position in the window (0 lower bound, 1 upper bound).
    std::uint8_t greyAt(double normalised) const;
    std::uint8_t grey(double value, const LevelWindow& levelWindow) const {
        return greyAt(levelWindow.normalised(value));
    }
    QRgb colour(double value, const LevelWindow& levelWindow) const;

    bool operator==(const LookupTable&) const = default;

private:
    LookupTableType type_ = LookupTableType::Grayscale;
};

}  // namespace velk::img
