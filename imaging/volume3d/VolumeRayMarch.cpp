#include "imaging/volume3d/VolumeRayMarch.h"

#include "imaging/volume3d/VolumeBlockGrid.h"
#include "imaging/volume3d/VolumeCellSampler.h"
#include "imaging/volume3d/VolumeRayGeometry.h"
#include "imaging/volume3d/VolumeTransferTables.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::img {

namespace {

using Ray = VolumeRayGeometry::Ray;
using Rgba = VolumeTransferTables::Rgba;

// Compositing stops once this much of what lies behind would still show.
constexpr float kOpaque = 0.99f;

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

    // Locates sample on ray; returns its block.
    std::size_t locate(const Ray& ray, int sample) {
        const float t = static_cast<float>(sample) * setup_.sampleDistance;
        sampler_.locate(ray.origin[0] + t * ray.step[0], ray.origin[1] + t * ray.step[1],
                        ray.origin[2] + t * ray.step[2]);
        return grid_.blockOf(sampler_.i(), sampler_.j(), sampler_.k());
    }

    // The first sample past the block of the sample located last.
    int pastBlock(const Ray& ray, int sample, int samples) const {
        return std::min(samples,
                        sampleAfter(blockExit(ray, sampler_.i(), sampler_.j(), sampler_.k()),
                                    setup_.sampleDistance, sample));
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
            const auto& range = grid_.range(locate(ray, s));
            if (kGreatest ? range.high <= best : range.low >= best) {
                s = pastBlock(ray, s, samples);
                continue;
            }
            const float value = sampler_.load();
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
        for (int s = 0; s < samples;) {
            const std::size_t block = locate(ray, s);
            // A uniform block adds its value once for each of its samples.
            if (grid_.isUniform(block)) {
                const int next = pastBlock(ray, s, samples);
                sum += static_cast<double>(grid_.range(block).low) * (next - s);
                s = next;
                continue;
            }
            sum += sampler_.load();
            ++s;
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
            const std::size_t block = locate(ray, s);
            if (setup_.visibleBlocks[block] == 0) {
                s = pastBlock(ray, s, samples);
                continue;
            }
            if (grid_.isUniform(block)) {
                const int next = pastBlock(ray, s, samples);
                if (acrossUniform(sum, grid_.range(block).low, next - s)) {
                    break;
                }
                s = next;
                continue;
            }
            const float value = sampler_.load();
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
                const auto gradient = sampler_.gradient();
                const auto& gi = gradient.g;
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
                              gradient.lit, powers, lastPower);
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

    // Composites count samples of one value without a gradient at once: what they let
    // through falls by the same factor at each. True once the ray is opaque.
    bool acrossUniform(Rgba& sum, float value, int count) const {
        const Rgba& entry = tables_.step(tables_.indexOf(value));
        const float alpha =
            entry.a * (tables_.hasGradientOpacity() ? tables_.gradientOpacity(0.0f) : 1.0f);
        if (alpha <= 0.0f) {
            return false;
        }
        const float through = std::pow(1.0f - alpha, static_cast<float>(count));
        const float weight = (1.0f - sum.a) * (1.0f - through);
        // Unlit where there is no gradient; unshaded, the table's colour.
        if (!setup_.shade) {
            sum.r += weight * entry.r;
            sum.g += weight * entry.g;
            sum.b += weight * entry.b;
        }
        sum.a += weight;
        return sum.a >= kOpaque;
    }

    // Lit by the headlight on the side the normal (against the gradient: out of the denser
    // matter) faces; a face turned away keeps the ambient light only. That is what VTK's CPU
    // ray cast draws. Where the voxels are flat the gradient has no direction: such a sample
    // takes no light at all, as there too (its zero-normal intensities are nought). share
    // dims the samples whose cell is partly flat.
    void shadeInto(float& r, float& g, float& b, float along, float magnitude, float share,
                   const std::vector<float>& powers, float lastPower) const {
        if (!(magnitude > 0.0f)) {
            r = g = b = 0.0f;
            return;
        }
        const float cosine = std::clamp(-along / magnitude, 0.0f, 1.0f);
        const float lit = share * (setup_.ambient + setup_.diffuse * cosine);
        const float highlight =
            share * setup_.specular * powers[static_cast<std::size_t>(cosine * lastPower)];
        r = std::min(1.0f, r * lit + highlight);
        g = std::min(1.0f, g * lit + highlight);
        b = std::min(1.0f, b * lit + highlight);
    }

    const RayMarchSetup& setup_;
    const VolumeTransferTables& tables_;
    const VolumeBlockGrid& grid_;
    VolumeCellSampler<T> sampler_;
};

std::uint32_t toPixel(float r, float g, float b) {
    const auto channel = [](float v) {
        return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return 0xff000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

}  // namespace

void marchTile(const RayMarchSetup& setup, const VolumeRayGeometry* geometry, const QRect& tile,
               const RayMarchPicture& picture) {
    const int height = picture.height;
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
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            const auto background = backgroundOf(y);
            std::uint32_t* line = picture.pixels + y * picture.pixelsPerLine;
            std::fill(line + tile.left(), line + tile.right() + 1,
                      toPixel(background[0], background[1], background[2]));
        }
        return;
    }
    withPixelType(setup.image->pixelType(), [&]<typename T>(const T*) {
        RayMarcher<T> marcher(setup);
        for (int y = tile.top(); y <= tile.bottom(); ++y) {
            const auto background = backgroundOf(y);
            std::uint32_t* line = picture.pixels + y * picture.pixelsPerLine;
            for (int x = tile.left(); x <= tile.right(); ++x) {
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
