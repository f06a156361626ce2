#include "imaging/dicom/DicomSeriesSplitter.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace velk::img {
namespace {

constexpr double kOrientationTolerance = 1e-3;
constexpr double kSpacingTolerance = 1e-3;
// Slices closer than this are the same position.
constexpr double kDuplicateDistance = 1e-3;
// A gap may differ from the block's spacing by this fraction of it.
constexpr double kGapTolerance = 0.05;

bool Near(const Vec3& a, const Vec3& b, double tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

bool SameGroup(const DicomFileHeader& a, const DicomFileHeader& b) {
    const DicomPixelLayout& la = a.layout;
    const DicomPixelLayout& lb = b.layout;
    if (a.seriesInstanceUid != b.seriesInstanceUid || la.rows != lb.rows ||
        la.columns != lb.columns || la.samplesPerPixel != lb.samplesPerPixel ||
        la.bitsAllocated != lb.bitsAllocated || la.pixelRepresentation != lb.pixelRepresentation)
        return false;
    if (a.orientation.has_value() != b.orientation.has_value()) return false;
    if (a.orientation && (!Near((*a.orientation)[0], (*b.orientation)[0], kOrientationTolerance) ||
                          !Near((*a.orientation)[1], (*b.orientation)[1], kOrientationTolerance)))
        return false;
    if (a.pixelSpacing.has_value() != b.pixelSpacing.has_value()) return false;
    return !a.pixelSpacing ||
           (std::abs((*a.pixelSpacing)[0] - (*b.pixelSpacing)[0]) <= kSpacingTolerance &&
            std::abs((*a.pixelSpacing)[1] - (*b.pixelSpacing)[1]) <= kSpacingTolerance);
}

bool IsStackable(const DicomFileHeader& h) {
    return h.numberOfFrames == 1 && h.position && h.orientation;
}

double DistanceAlongNormal(const DicomFileHeader& h) {
    const Vec3 normal = cross((*h.orientation)[0], (*h.orientation)[1]);
    return dot(*h.position, unit(normal));
}

// Splits one sorted stack of stackable files.
void SplitStack(const std::vector<DicomFileHeader>& headers, const std::vector<std::size_t>& sorted,
                std::vector<DicomBlockPlan>& blocks) {
    DicomBlockPlan current;
    std::optional<double> spacing;
    const auto finish = [&](std::optional<DicomSplitReason> reason) {
        const std::size_t n = current.files.size();
        if (n >= 2)
            current.meanGap = (DistanceAlongNormal(headers[current.files.back()]) -
                               DistanceAlongNormal(headers[current.files.front()])) /
                              static_cast<double>(n - 1);
        current.splitReason = std::move(reason);
        blocks.push_back(std::move(current));
        current = {};
        spacing.reset();
    };
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i == 0) {
            current.files.push_back(sorted[i]);
            continue;
        }
        const double gap =
            DistanceAlongNormal(headers[sorted[i]]) - DistanceAlongNormal(headers[sorted[i - 1]]);
        if (gap < kDuplicateDistance) {
            finish(std::nullopt);
        } else if (!spacing) {
            spacing = gap;
        } else if (std::abs(gap - *spacing) > kGapTolerance * *spacing) {
            const double k = std::round(gap / *spacing);
            if (k >= 2 && std::abs(gap - k * *spacing) <= kGapTolerance * *spacing) {
                finish(DicomSplitReason{DicomSplitReasonType::MissingSlices,
                                        std::to_string(static_cast<long long>(k) - 1)});
            } else {
                finish(std::nullopt);
            }
        }
        current.files.push_back(sorted[i]);
    }
    if (!current.files.empty()) finish(std::nullopt);
}

}  // namespace

std::vector<DicomBlockPlan> SplitDicomSeries(const std::vector<DicomFileHeader>& headers) {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return SameGroup(headers[g.front()], headers[i]);
        });
        if (group == groups.end()) {
            groups.push_back({i});
        } else {
            group->push_back(i);
        }
    }
    std::vector<DicomBlockPlan> blocks;
    for (const auto& group : groups) {
        std::vector<std::size_t> stack;
        std::vector<std::size_t> alone;
        for (std::size_t i : group) (IsStackable(headers[i]) ? stack : alone).push_back(i);
        std::vector<double> distance(headers.size());
        for (std::size_t i : stack) distance[i] = DistanceAlongNormal(headers[i]);
        std::sort(stack.begin(), stack.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(distance[a], headers[a].instanceNumber, headers[a].path) <
                   std::tie(distance[b], headers[b].instanceNumber, headers[b].path);
        });
        if (!stack.empty()) SplitStack(headers, stack, blocks);
        for (std::size_t i : alone)
            blocks.push_back(DicomBlockPlan{{i}, std::nullopt, std::nullopt});
    }
    return blocks;
}

}  // namespace velk::img
