#pragma once

#include <vector>

namespace velk::img {

// The piecewise-linear functions a volume rendering maps voxels through: colour and opacity
// over the scalar value, and an opacity factor over the gradient magnitude. Points stay
// sorted by x; a point at an x already present replaces it.
class TransferFunction {
public:
    struct ColourPoint {
        double x = 0.0;
        double r = 0.0;
        double g = 0.0;
        double b = 0.0;
        bool operator==(const ColourPoint&) const = default;
    };
    struct OpacityPoint {
        double x = 0.0;
        double opacity = 0.0;
        bool operator==(const OpacityPoint&) const = default;
    };

    void addColourPoint(double x, double r, double g, double b);
    void addScalarOpacityPoint(double x, double opacity);
    void addGradientOpacityPoint(double x, double opacity);

    const std::vector<ColourPoint>& colourPoints() const { return colour_; }
    const std::vector<OpacityPoint>& scalarOpacityPoints() const { return scalarOpacity_; }
    const std::vector<OpacityPoint>& gradientOpacityPoints() const { return gradientOpacity_; }

    bool operator==(const TransferFunction&) const = default;

private:
    std::vector<ColourPoint> colour_;
    std::vector<OpacityPoint> scalarOpacity_;
    std::vector<OpacityPoint> gradientOpacity_;
};

}  // namespace velk::img
