/*
 * Builds the preset volume-rendering functions from tables of colour and opacity points. The mode
 * number picks a builder, which passes its three tables to one shared routine that inserts them
 * point by point. Most tables are fixed; the generic one is computed from the scalar range, and
 * the two thorax modes share a table scaled by one opacity.
 */
#include "imaging/core/TransferFunctionPresets.h"

#include <algorithm>
#include <initializer_list>

namespace velk::img {

namespace {

struct Colour {
    double x, r, g, b;
};
struct Opacity {
    double x, opacity;
};

// Reads the lists only during the call, so braced temporaries are fine as arguments. If a table
// repeats an x, the later point wins.
TransferFunction make(std::initializer_list<Colour> colour, std::initializer_list<Opacity> scalar,
                      std::initializer_list<Opacity> gradient) {
    TransferFunction function;
    for (const Colour& c : colour) {
        function.addColourPoint(c.x, c.r, c.g, c.b);
    }
    for (const Opacity& o : scalar) {
        function.addScalarOpacityPoint(o.x, o.opacity);
    }
    for (const Opacity& o : gradient) {
        function.addGradientOpacityPoint(o.x, o.opacity);
    }
    return function;
}

// Full opacity at every gradient: the scalar opacity alone decides.
const std::initializer_list<Opacity> kFlatGradient = {{0.0, 1.0}, {2000.0, 1.0}};

// Opacity stays at or below 0.05 up to 250, then climbs steeply to 0.45 at 700, so dense values
// dominate the picture.
TransferFunction ctDefault() {
    return make({{-1000, 0.0, 0.0, 0.0},
                 {-300, 0.55, 0.25, 0.15},
                 {40, 0.88, 0.60, 0.50},
                 {300, 0.95, 0.88, 0.75},
                 {1200, 1.0, 0.97, 0.90},
                 {3000, 1.0, 1.0, 1.0}},
                {{-1000, 0.0}, {-300, 0.0}, {40, 0.02}, {250, 0.05}, {700, 0.45}, {3000, 0.9}},
                kFlatGradient);
}

// Grey rises linearly over the whole range, so 1000 shows as 0.5; opacity starts only at -200 and
// reaches 0.425 at 1400.
TransferFunction ctBlackWhite() {
    return make({{-1000, 0.0, 0.0, 0.0}, {3000, 1.0, 1.0, 1.0}},
                {{-1000, 0.0}, {-200, 0.0}, {3000, 0.85}}, kFlatGradient);
}

// Lung parenchyma and air fall away; soft tissue keeps a faint red, bone shows white.
TransferFunction ctThorax(double softTissueOpacity) {
    // The parameter scales only the points at -400 and 60: with 0.12 they become 0.06 and 0.12.
    // From 250 up the opacities are fixed, so bone looks the same in both thorax modes.
    return make({{-1000, 0.0, 0.0, 0.0},
                 {-600, 0.45, 0.15, 0.10},
                 {0, 0.85, 0.35, 0.30},
                 {200, 0.95, 0.80, 0.70},
                 {1000, 1.0, 1.0, 0.95}},
                {{-1000, 0.0},
                 {-650, 0.0},
                 {-400, softTissueOpacity * 0.5},
                 {60, softTissueOpacity},
                 {250, 0.3},
                 {1000, 0.85}},
                kFlatGradient);
}

// Values up to 150 are fully transparent, which is why the colours need no point below that. At
// 250, halfway to the next point, the scalar opacity is 0.125.
TransferFunction ctBone(std::initializer_list<Opacity> gradient) {
    return make({{150, 0.55, 0.35, 0.20},
                 {400, 0.90, 0.80, 0.65},
                 {1200, 1.0, 0.98, 0.92},
                 {3000, 1.0, 1.0, 1.0}},
                {{-1000, 0.0}, {150, 0.0}, {350, 0.25}, {1200, 0.85}, {3000, 0.95}}, gradient);
}

// The ramp starts at 100 and is steep, reaching 0.25 by 180.
TransferFunction ctCardiac() {
    return make({{-1000, 0.0, 0.0, 0.0},
                 {0, 0.45, 0.10, 0.08},
                 {150, 0.80, 0.15, 0.10},
                 {350, 1.0, 0.65, 0.45},
                 {1000, 1.0, 1.0, 0.95}},
                {{-1000, 0.0}, {100, 0.0}, {180, 0.25}, {400, 0.6}, {1000, 0.85}}, kFlatGradient);
}

TransferFunction mrGeneric(std::pair<double, double> range) {
    const double low = range.first;
    // The minimum of 1 keeps the points apart when the image has a single value or a reversed
    // range. With a span of 0 they would all share one x and replace each other, leaving one point
    // per list. For a range of 100 to 1100, opacity is 0 up to 200, 0.3 at 600 and 0.8 at 1100.
    const double span = std::max(range.second - range.first, 1.0);
    return make({{low, 0.0, 0.0, 0.0}, {low + span, 1.0, 1.0, 1.0}},
                {{low, 0.0}, {low + 0.1 * span, 0.0}, {low + 0.5 * span, 0.3}, {low + span, 0.8}},
                {{0.0, 1.0}, {span, 1.0}});
}

}  // namespace

TransferFunction transferFunctionPreset(int mode, std::pair<double, double> scalarRange) {
    // The enum's underlying type is int, so casting any number is well defined; one that matches
    // no case leaves the switch and gets the default.
    switch (static_cast<TransferFunctionMode>(mode)) {
        case TransferFunctionMode::CtBlackWhite:
            return ctBlackWhite();
        case TransferFunctionMode::CtThoraxLarge:
            return ctThorax(0.12);
        case TransferFunctionMode::CtThoraxSmall:
            return ctThorax(0.05);
        case TransferFunctionMode::CtBone:
            return ctBone(kFlatGradient);
        case TransferFunctionMode::CtBoneGradient:
            // Opaque only where the value changes fast: the surfaces of the bone.
            return ctBone({{0.0, 0.0}, {60.0, 0.1}, {200.0, 0.9}, {2000.0, 1.0}});
        case TransferFunctionMode::CtCardiac:
            return ctCardiac();
        case TransferFunctionMode::MrGeneric:
            return mrGeneric(scalarRange);
        case TransferFunctionMode::CtDefault:
            break;
    }
    return ctDefault();
}

}  // namespace velk::img
