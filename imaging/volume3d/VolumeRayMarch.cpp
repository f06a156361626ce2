#include "imaging/volume3d/VolumeRayMarch.h"

#include "imaging/volume3d/VolumeBlockGrid.h"
#include "imaging/volume3d/VolumeRayGeometry.h"
#include "imaging/volume3d/VolumeTransferTables.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::img {

namespace {

using Ray = VolumeRayGeometry::Ray;
using Rgba = VolumeTransferTables::Rgba;

// Compositing stops once this much of what lies behind would still show.
constexpr float kOpaque = 0.99f;

// The eight voxels of the cell around a point, its interpolated value and, on demand, the
// gradient of the trilinear interpolation there.
template <typename T>
class CellSampler {
public:
    explicit CellSampler(const Image& image) : voxels_(image.voxels<T>()) {
        const auto& dims = image.dims();
        for (std::size_t axis = 0; axis < 3; ++axis) {
            lastCell_[axis] = std::max(0, dims[axis] - 2);
        }
        const std::ptrdiff_t row = dims[0];
        const std::ptrdiff_t slice = row * dims[1];
        // A single voxel thick axis interpolates between the voxel and itself.
        dx_ = dims[0] > 1 ? 1 : 0;
        dy_ = dims[1] > 1 ? row : 0;
        dz_ = dims[2] > 1 ? slice : 0;
        row_ = row;
        slice_ = slice;
    }

    // Loads the cell of p; returns the value at p.
    float load(float px, float py, float pz) {
        i_ = std::clamp(static_cast<int>(px), 0, lastCell_[0]);
        j_ = std::clamp(static_cast<int>(py), 0, lastCell_[1]);
        k_ = std::clamp(static_cast<int>(pz), 0, lastCell_[2]);
        fx_ = px - static_cast<float>(i_);
        fy_ = py - static_cast<float>(j_);
        fz_ = pz - static_cast<float>(k_);
        const T* c = voxels_ + i_ + j_ * row_ + k_ * slice_;
        v000_ = static_cast<float>(c[0]);
        v100_ = static_cast<float>(c[dx_]);
        v010_ = static_cast<float>(c[dy_]);
        v110_ = static_cast<float>(c[dy_ + dx_]);
        v001_ = static_cast<float>(c[dz_]);
        v101_ = static_cast<float>(c[dz_ + dx_]);
        v011_ = static_cast<float>(c[dz_ + dy_]);
        v111_ = static_cast<float>(c[dz_ + dy_ + dx_]);
        x00_ = v000_ + fx_ * (v100_ - v000_);
        x10_ = v010_ + fx_ * (v110_ - v010_);
        x01_ = v001_ + fx_ * (v101_ - v001_);
        x11_ = v011_ + fx_ * (v111_ - v011_);
        y0_ = x00_ + fy_ * (x10_ - x00_);
        y1_ = x01_ + fy_ * (x11_ - x01_);
        return y0_ + fz_ * (y1_ - y0_);
    }

    // The index-space gradient at the point last loaded.
    std::array<float, 3> gradient() const {
        const float d00 = v100_ - v000_;
        const float d10 = v110_ - v010_;
        const float d01 = v101_ - v001_;
        const float d11 = v111_ - v011_;
        const float e0 = d00 + fy_ * (d10 - d00);
        const float e1 = d01 + fy_ * (d11 - d01);
        const float gy0 = x10_ - x00_;
        const float gy1 = x11_ - x01_;
        return {e0 + fz_ * (e1 - e0), gy0 + fz_ * (gy1 - gy0), y1_ - y0_};
    }

    int i() const { return i_; }
    int j() const { return j_; }
    int k() const { return k_; }

private:
    const T* voxels_;
    std::array<int, 3> lastCell_{};
    std::ptrdiff_t dx_ = 0, dy_ = 0, dz_ = 0, row_ = 0, slice_ = 0;
    int i_ = 0, j_ = 0, k_ = 0;
    float fx_ = 0, fy_ = 0, fz_ = 0;
    float v000_ = 0, v100_ = 0, v010_ = 0, v110_ = 0, v001_ = 0, v101_ = 0, v011_ = 0, v111_ = 0;
    float x00_ = 0, x10_ = 0, x01_ = 0, x11_ = 0, y0_ = 0, y1_ = 0;
};

// The distance along ray from its start to where it leaves block (of cell i, j, k).
float blockExit(const Ray& ray, int i, int j, int k) {
    const int cells[3] = {i, j, k};
    float exit = std::numeric_limits<float>::infinity();
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float step = ray.step[axis];
        if (step == 0.0f) {
            continue;
        }
        const int block = cells[axis] >> VolumeBlockGrid::kBlockShift;
        const float face =
            static_cast<float>((step > 0.0f ? block + 1 : block) * VolumeBlockGrid::kBlockCells);
        exit = std::min(exit, (face - ray.origin[axis]) / step);
    }
    return exit;
}

// The next sample past distance t on a ray sampled every d from 0.
int sampleAfter(float t, float d, int current) {
    return std::max(current + 1, static_cast<int>(std::ceil(t / d)));
}

template <typename T>
class RayMarcher {
public:
    explicit RayMarcher(const RayMarchSetup& setup)
        : setup_(setup), tables_(*setup.tables), grid_(*setup.grid), sampler_(*setup.image) {}

    // The ray's colour premultiplied by its opacity.
    Rgba march(const Ray& ray, const VolumeRayGeometry& geometry) {
        switch (setup_.blendMode) {
            case 1:
                return single(extreme<true>(ray));
            case 2:
                return single(extreme<false>(ray));
            case 3:
                return opaque(average(ray));
            default:
                return composite(ray, geometry);
        }
    }

private:
    struct Found {
        bool any = false;
        float value = 0.0f;
    };

    float at(const Ray& ray, int sample) {
        const float t = static_cast<float>(sample) * setup_.sampleDistance;
        return sampler_.load(ray.origin[0] + t * ray.step[0], ray.origin[1] + t * ray.step[1],
                             ray.origin[2] + t * ray.step[2]);
    }

    int sampleCount(const Ray& ray) const {
        return static_cast<int>(std::floor(ray.exit / setup_.sampleDistance)) + 1;
    }

    Rgba single(const Found& found) const {
        if (!found.any) {
            return {};
        }
        const Rgba& entry = tables_.plain(tables_.indexOf(found.value));
        return {entry.r * entry.a, entry.g * entry.a, entry.b * entry.a, entry.a};
    }

    // The average covers whatever lies behind the volume, as VTK's GPU ray cast draws it: the
    // colour of the mean value weighted by its opacity, over black.
    Rgba opaque(const Found& found) const {
        if (!found.any) {
            return {};
        }
        const Rgba& entry = tables_.plain(tables_.indexOf(found.value));
        return {entry.r * entry.a, entry.g * entry.a, entry.b * entry.a, 1.0f};
    }

    // The greatest (or least) value along the ray; blocks that cannot beat the one found
    // are stepped over.
    template <bool kGreatest>
    Found extreme(const Ray& ray) {
        const int samples = sampleCount(ray);
        Found found;
        float best = kGreatest ? -std::numeric_limits<float>::infinity()
                               : std::numeric_limits<float>::infinity();
        for (int s = 0; s < samples;) {
            const float value = at(ray, s);
            const auto& range =
                grid_.range(grid_.blockOf(sampler_.i(), sampler_.j(), sampler_.k()));
            if (kGreatest ? range.high <= best : range.low >= best) {
                s = sampleAfter(blockExit(ray, sampler_.i(), sampler_.j(), sampler_.k()),
                                setup_.sampleDistance, s);
                continue;
            }
            best = kGreatest ? std::max(best, value) : std::min(best, value);
            found.any = true;
            ++s;
        }
        found.value = best;
        return found;
    }

    Found average(const Ray& ray) {
        const int samples = sampleCount(ray);
        double sum = 0.0;
        for (int s = 0; s < samples; ++s) {
            sum += at(ray, s);
        }
        return {samples > 0, static_cast<float>(sum / std::max(1, samples))};
    }

    Rgba composite(const Ray& ray, const VolumeRayGeometry& geometry) {
        const int samples = sampleCount(ray);
        const bool needGradient = setup_.shade || tables_.hasGradientOpacity();
        const auto& toWorld = geometry.gradientToWorld();
        const auto& light = geometry.towardLight();
        const std::vector<float>& powers = *setup_.specularPowers;
        const auto lastPower = static_cast<float>(powers.size() - 1);
        Rgba sum;
        for (int s = 0; s < samples;) {
            const float value = at(ray, s);
            const std::size_t block = grid_.blockOf(sampler_.i(), sampler_.j(), sampler_.k());
            if (setup_.visibleBlocks[block] == 0) {
                s = sampleAfter(blockExit(ray, sampler_.i(), sampler_.j(), sampler_.k()),
                                setup_.sampleDistance, s);
                continue;
            }
            ++s;
            const Rgba& entry = tables_.step(tables_.indexOf(value));
            if (entry.a <= 0.0f) {
                continue;
            }
            float alpha = entry.a;
            float r = entry.r;
            float g = entry.g;
            float b = entry.b;
            if (needGradient) {
                const auto gi = sampler_.gradient();
                const float gx =
                    toWorld[0][0] * gi[0] + toWorld[0][1] * gi[1] + toWorld[0][2] * gi[2];
                const float gy =
                    toWorld[1][0] * gi[0] + toWorld[1][1] * gi[1] + toWorld[1][2] * gi[2];
                const float gz =
                    toWorld[2][0] * gi[0] + toWorld[2][1] * gi[1] + toWorld[2][2] * gi[2];
                const float magnitude = std::sqrt(gx * gx + gy * gy + gz * gz);
                if (tables_.hasGradientOpacity()) {
                    alpha *= tables_.gradientOpacity(magnitude);
                    if (alpha <= 0.0f) {
                        continue;
                    }
                }
                if (setup_.shade) {
                    shadeInto(r, g, b, gx * light[0] + gy * light[1] + gz * light[2], magnitude,
                              powers, lastPower);
                }
            }
            const float weight = (1.0f - sum.a) * alpha;
            sum.r += weight * r;
            sum.g += weight * g;
            sum.b += weight * b;
            sum.a += weight;
            if (sum.a >= kOpaque) {
                break;
            }
        }
        return sum;
    }

    // Lit by the headlight from either side, as VTK's default two-sided lighting does. Where
    // the voxels are flat the gradient has no direction: such a sample takes no light at all,
    // as in VTK's CPU ray cast (its zero-normal intensities are nought).
    void shadeInto(float& r, float& g, float& b, float along, float magnitude,
                   const std::vector<float>& powers, float lastPower) const {
        if (!(magnitude > 0.0f)) {
            r = g = b = 0.0f;
            return;
        }
        const float cosine = std::min(1.0f, std::abs(along) / magnitude);
        const float lit = setup_.ambient + setup_.diffuse * cosine;
        const float highlight =
            setup_.specular * powers[static_cast<std::size_t>(cosine * lastPower)];
        r = std::min(1.0f, r * lit + highlight);
        g = std::min(1.0f, g * lit + highlight);
        b = std::min(1.0f, b * lit + highlight);
    }

    const RayMarchSetup& setup_;
    const VolumeTransferTables& tables_;
    const VolumeBlockGrid& grid_;
    CellSampler<T> sampler_;
};

std::uint32_t toPixel(float r, float g, float b) {
    const auto channel = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return 0xff000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

}  // namespace

void marchRows(const RayMarchSetup& setup, const VolumeRayGeometry* geometry, int first, int last,
               QImage& picture) {
    const int width = picture.width();
    const int height = picture.height();
    // The renderer's gradient: background at the bottom, the second one at the top.
    const auto backgroundOf = [&](int y) {
        const float up = height > 1 ? 1.0f - static_cast<float>(y) / (height - 1) : 0.5f;
        std::array<float, 3> background{};
        for (std::size_t c = 0; c < 3; ++c) {
            background[c] = setup.backgroundBottom[c] +
                            up * (setup.backgroundTop[c] - setup.backgroundBottom[c]);
        }
        return background;
    };
    if (geometry == nullptr || setup.image == nullptr) {
        for (int y = first; y < last; ++y) {
            const auto background = backgroundOf(y);
            auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
            std::fill(line, line + width, toPixel(background[0], background[1], background[2]));
        }
        return;
    }
    withPixelType(setup.image->pixelType(), [&]<typename T>(const T*) {
        RayMarcher<T> marcher(setup);
        for (int y = first; y < last; ++y) {
            const auto background = backgroundOf(y);
            auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const Ray ray = geometry->ray(x, y);
                const Rgba colour = ray.exit >= ray.enter ? marcher.march(ray, *geometry) : Rgba{};
                const float behind = 1.0f - colour.a;
                line[x] =
                    toPixel(colour.r + behind * background[0], colour.g + behind * background[1],
                            colour.b + behind * background[2]);
            }
        }
    });
}

}  // namespace velk::img
