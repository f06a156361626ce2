/*
 * Samples a volume property's colour, scalar opacity and gradient opacity into flat tables, all in
 * the constructor; afterwards the lookups only read them. The pixel type and scalar range first
 * fix the table's span, and offset_, scale_ and last_ come from it, so indexOf and the entries
 * agree on which value sits where. The same pass over the entries builds a running count of the
 * opaque ones, from which anyOpaqueBetween answers with two reads.
 */
#include "imaging/volume3d/VolumeTransferTables.h"

#include <vtkColorTransferFunction.h>
#include <vtkPiecewiseFunction.h>
#include <vtkVolumeProperty.h>

#include <algorithm>
#include <cmath>

namespace velk::img {

namespace {

constexpr int kWideTableSize = 65536;
constexpr int kGradientTableSize = 1024;

// The first value and the entries of a table with one entry per value of small integers.
struct TableSpan {
    // Both ends are values that have an entry of their own; with a size of 1 they are equal.
    double first = 0.0;
    double last = 0.0;
    int size = 1;
};

// For 8- and 16-bit types the range is ignored and an entry is one value: Int16 -1000 lands at
// index -1000 + 32768 = 31768.
TableSpan spanOf(PixelType type, std::pair<double, double> range) {
    switch (type) {
        case PixelType::Int16:
            return {-32768.0, 32767.0, 65536};
        case PixelType::UInt16:
            return {0.0, 65535.0, 65536};
        case PixelType::UInt8:
            return {0.0, 255.0, 256};
        case PixelType::Int32:
        case PixelType::Float32:
            break;
    }
    // Written as a negation so that a NaN bound ends here too, as does an empty or reversed range.
    // The single entry spares the constructor a division by zero.
    if (!(range.second > range.first)) {
        return {range.first, range.first, 1};
    }
    return {range.first, range.second, kWideTableSize};
}

}  // namespace

VolumeTransferTables::VolumeTransferTables(const vtkVolumeProperty& constProperty, PixelType type,
                                           std::pair<double, double> scalarRange,
                                           double sampleDistance) {
    // VTK's getters are not const.
    auto& property = const_cast<vtkVolumeProperty&>(constProperty);
    const TableSpan span = spanOf(type, scalarRange);
    offset_ = static_cast<float>(span.first);
    // Entries per scalar unit: 1 for the integer spans, and 65535 / 1000 = 65.535 for a Float32
    // range of 0 to 1000. Zero sends every finite value to entry 0.
    scale_ = span.size > 1 ? static_cast<float>((span.size - 1) / (span.last - span.first)) : 0.0f;
    last_ = span.size - 1;

    const auto size = static_cast<std::size_t>(span.size);
    std::vector<double> colour(size * 3);
    std::vector<double> opacity(size);
    property.GetRGBTransferFunction(0)->GetTable(span.first, span.last, span.size, colour.data());
    property.GetScalarOpacity(0)->GetTable(span.first, span.last, span.size, opacity.data());
    const double unitDistance = property.GetScalarOpacityUnitDistance(0);
    const double exponent = unitDistance > 0.0 ? sampleDistance / unitDistance : 1.0;

    plain_.resize(size);
    step_.resize(size);
    // One longer than the tables, with a leading 0, so that last + 1 is a valid index even for the
    // last entry.
    opaqueBefore_.resize(size + 1);
    for (std::size_t i = 0; i < size; ++i) {
        const double alpha = std::clamp(opacity[i], 0.0, 1.0);
        const Rgba rgb{static_cast<float>(colour[3 * i]), static_cast<float>(colour[3 * i + 1]),
                       static_cast<float>(colour[3 * i + 2]), static_cast<float>(alpha)};
        plain_[i] = rgb;
        step_[i] = rgb;
        // What passes through a unit distance is 1 - alpha, raised to the step's share of that
        // distance. With alpha 0.5 and a step of half the unit, 1 - 0.5^0.5 is about 0.29; two
        // such steps give 0.5 again.
        step_[i].a = static_cast<float>(1.0 - std::pow(1.0 - alpha, exponent));
        opaqueBefore_[i + 1] = opaqueBefore_[i] + (step_[i].a > 0.0f ? 1u : 0u);
    }

    vtkPiecewiseFunction* gradient = property.GetGradientOpacity(0);
    // With gradientScale_ still 0 and all entries 1, gradientOpacity gives 1 for any finite
    // magnitude when the property has no gradient function in use.
    gradientOpacity_.assign(kGradientTableSize, 1.0f);
    if (gradient != nullptr && gradient->GetSize() > 0 && !property.GetDisableGradientOpacity(0)) {
        double range[2];
        gradient->GetRange(range);
        // The lower bound keeps the scale below finite when the function's last point is at 0.
        const double top = std::max(range[1], 1e-6);
        std::vector<double> values(kGradientTableSize);
        gradient->GetTable(0.0, top, kGradientTableSize, values.data());
        gradientScale_ = static_cast<float>((kGradientTableSize - 1) / top);
        for (int i = 0; i < kGradientTableSize; ++i) {
            gradientOpacity_[static_cast<std::size_t>(i)] =
                static_cast<float>(std::clamp(values[static_cast<std::size_t>(i)], 0.0, 1.0));
            hasGradientOpacity_ = hasGradientOpacity_ || values[static_cast<std::size_t>(i)] < 1.0;
        }
    }
}

// The difference of two running counts is the number of opaque entries from first to last. Step
// opacities 0, 0, 0.3, 0 give counts 0, 0, 0, 1, 1, so entries 1 to 2 compare 1 > 0 and hold some
// opacity, while entries 0 to 1 compare 0 > 0. The ends are rounded to entries first, and a
// reversed range gives false.
bool VolumeTransferTables::anyOpaqueBetween(float low, float high) const {
    const auto first = static_cast<std::size_t>(indexOf(low));
    const auto last = static_cast<std::size_t>(indexOf(high));
    return opaqueBefore_[last + 1] > opaqueBefore_[first];
}

}  // namespace velk::img
