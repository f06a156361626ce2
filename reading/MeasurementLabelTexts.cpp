/*
 * Builds the text shown beside a finished measurement. The geometric figure comes from the
 * MeasurementValues functions and needs no image; the intensity figures come from sampling the
 * image at points along the line or across the region. When no sample has a value, the length and
 * region labels keep just their geometric part, while a probe, which has no other part, shows a
 * placeholder.
 */
#include "reading/MeasurementLabelTexts.h"

#include "reading/VoxelSampling.h"

#include <vector>

namespace velk {
namespace {

constexpr int kProfileSamples = 24;
constexpr std::int32_t kRoiGrid = 32;

// Fixed notation keeps large values out of exponent form: 1234567 with 0 decimals reads "1234567".
QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

}  // namespace

QString LengthLabelText(const img::Image* image, const img::Vec3& p0, const img::Vec3& p1) {
    QString text = QStringLiteral("%1 mm").arg(Fixed(MeasurementLengthMm(p0, p1), 2));
    std::vector<img::Vec3> profile;
    profile.reserve(kProfileSamples);
    for (int i = 0; i < kProfileSamples; ++i) {
        // Dividing by 23, not 24, puts the first sample on p0 (t = 0) and the last on p1 (t = 23 /
        // 23 = 1).
        const double t = static_cast<double>(i) / (kProfileSamples - 1);
        profile.push_back(p0 + (p1 - p0) * t);
    }
    const VoxelStatistics statistics = SampleStatistics(image, profile);
    if (statistics.count > 0) {
        text += QStringLiteral("  %1 / %2 / %3")
                    .arg(Fixed(statistics.minimum, 0), Fixed(statistics.mean, 0),
                         Fixed(statistics.maximum, 0));
    }
    return text;
}

QString AngleLabelText(const img::Vec3& arm0, const img::Vec3& vertex, const img::Vec3& arm1) {
    return QStringLiteral("%1 deg").arg(Fixed(MeasurementAngleDegrees(arm0, vertex, arm1), 1));
}

QString ProbeLabelText(const img::Image* image, const img::Vec3& point) {
    double value = 0.0;
    if (!SampleVoxelValue(image, point, value)) {
        return QStringLiteral("--");
    }
    return Fixed(value, 0);
}

QString RoiLabelText(const img::Image* image, RoiShape shape, const RoiFrame& frame) {
    QString text = QStringLiteral("%1 mm2").arg(Fixed(RoiAreaMm2(shape, frame), 1));
    // A rectangle gives up to 32 x 32 = 1024 points, an ellipse fewer; points outside the image
    // drop out of the figures.
    const VoxelStatistics statistics =
        SampleStatistics(image, RoiSamplePoints(shape, frame, kRoiGrid));
    if (statistics.count > 0) {
        text += QStringLiteral("\n%1 +/- %2  [%3, %4]")
                    .arg(Fixed(statistics.mean, 0), Fixed(statistics.standardDeviation, 0),
                         Fixed(statistics.minimum, 0), Fixed(statistics.maximum, 0));
    }
    return text;
}

}  // namespace velk
