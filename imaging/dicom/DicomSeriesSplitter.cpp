/*
 * Plans image blocks from scanned headers without touching pixels. Each header becomes one or more
 * candidates, which are gathered into groups of like geometry; a group's stackable slices are
 * sorted by distance and cut into blocks, and its standalone files become a block each. Candidates
 * point into the caller's headers and groups point into the candidate list, so neither may change
 * while planning runs. The finished plans hold only file and frame indices.
 */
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

// What grouping and sorting look at: a slice that stacks, or a whole file that stands alone.
struct Candidate {
    DicomSliceRef ref;
    const DicomFileHeader* header = nullptr;
    const DicomFramePlacement* placement = nullptr;
    bool stacks = false;
    // Position along the slice normal, when it stacks.
    double distance = 0.0;
};

bool Near(const Vec3& a, const Vec3& b, double tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance;
}

// Compared with a group's first member only, so small differences can't add up from slice to slice
// and let a group drift beyond the tolerance.
bool SameGroup(const Candidate& a, const Candidate& b) {
    const DicomPixelLayout& la = a.header->layout;
    const DicomPixelLayout& lb = b.header->layout;
    if (a.header->seriesInstanceUid != b.header->seriesInstanceUid || la.rows != lb.rows ||
        la.columns != lb.columns || la.samplesPerPixel != lb.samplesPerPixel ||
        la.bitsAllocated != lb.bitsAllocated || la.pixelRepresentation != lb.pixelRepresentation)
        return false;
    const DicomFramePlacement& pa = *a.placement;
    const DicomFramePlacement& pb = *b.placement;
    // Presence must agree before the values are compared, since the next test dereferences both;
    // two candidates that both lack an orientation count as alike.
    if (pa.orientation.has_value() != pb.orientation.has_value()) return false;
    if (pa.orientation &&
        (!Near((*pa.orientation)[0], (*pb.orientation)[0], kOrientationTolerance) ||
         !Near((*pa.orientation)[1], (*pb.orientation)[1], kOrientationTolerance)))
        return false;
    if (pa.pixelSpacing.has_value() != pb.pixelSpacing.has_value()) return false;
    return !pa.pixelSpacing ||
           (std::abs((*pa.pixelSpacing)[0] - (*pb.pixelSpacing)[0]) <= kSpacingTolerance &&
            std::abs((*pa.pixelSpacing)[1] - (*pb.pixelSpacing)[1]) <= kSpacingTolerance);
}

// Needs both position and orientation. With row (1,0,0) and column (0,1,0) the normal is (0,0,1),
// so a slice at (10,20,35) has distance 35.
double DistanceAlongNormal(const DicomFramePlacement& p) {
    const Vec3 normal = cross((*p.orientation)[0], (*p.orientation)[1]);
    return dot(*p.position, unit(normal));
}

std::vector<Candidate> CandidatesOf(const std::vector<DicomFileHeader>& headers) {
    std::vector<Candidate> candidates;
    for (std::size_t file = 0; file < headers.size(); ++file) {
        const DicomFileHeader& h = headers[file];
        if (!h.placesEachFrame()) {
            // Frame 0's placement stands for the whole file when grouping; distance stays 0 and
            // takes no part in sorting.
            candidates.push_back({{file, 0}, &h, &h.placementOf(0), false});
            continue;
        }
        for (int frame = 0; frame < h.numberOfFrames; ++frame) {
            const DicomFramePlacement& p = h.placementOf(frame);
            candidates.push_back({{file, frame}, &h, &p, true, DistanceAlongNormal(p)});
        }
    }
    return candidates;
}

// Splits one sorted stack.
void SplitStack(const std::vector<const Candidate*>& sorted, std::vector<DicomBlockPlan>& blocks) {
    DicomBlockPlan current;
    double firstDistance = 0.0;
    double lastDistance = 0.0;
    std::optional<double> spacing;
    // Runs before the slice that caused the cut is recorded, so lastDistance still belongs to the
    // closing block. Clearing spacing lets the next block take its own from its first gap.
    const auto finish = [&](std::optional<DicomSplitReason> reason) {
        const std::size_t n = current.slices.size();
        // A single slice leaves meanGap empty, which also avoids dividing by zero.
        if (n >= 2) current.meanGap = (lastDistance - firstDistance) / static_cast<double>(n - 1);
        current.splitReason = std::move(reason);
        blocks.push_back(std::move(current));
        current = {};
        spacing.reset();
    };
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0) {
            const double gap = sorted[i]->distance - sorted[i - 1]->distance;
            if (gap < kDuplicateDistance) {
                finish(DicomSplitReason{DicomSplitReasonType::DuplicatePosition, {}});
            } else if (!spacing) {
                spacing = gap;
            } else if (std::abs(gap - *spacing) > kGapTolerance * *spacing) {
                const double k = std::round(gap / *spacing);
                // The tolerance stays a fraction of one spacing however large k is. With spacing
                // 5, a gap of 15.2 gives k = 3 and is off by 0.2, within 0.25, so two slices are
                // missing; a gap of 12 is off by 2 and cuts without a reason.
                if (k >= 2 && std::abs(gap - k * *spacing) <= kGapTolerance * *spacing) {
                    finish(DicomSplitReason{DicomSplitReasonType::MissingSlices,
                                            std::to_string(static_cast<long long>(k) - 1)});
                } else {
                    finish(std::nullopt);
                }
            }
        }
        if (current.slices.empty()) firstDistance = sorted[i]->distance;
        lastDistance = sorted[i]->distance;
        current.slices.push_back(sorted[i]->ref);
    }
    if (!current.slices.empty()) finish(std::nullopt);
}

}  // namespace

std::vector<DicomBlockPlan> SplitDicomSeries(const std::vector<DicomFileHeader>& headers) {
    const std::vector<Candidate> candidates = CandidatesOf(headers);
    std::vector<std::vector<const Candidate*>> groups;
    // Bound by reference because the groups keep this address.
    for (const Candidate& c : candidates) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return SameGroup(*g.front(), c); });
        if (group == groups.end()) {
            groups.push_back({&c});
        } else {
            group->push_back(&c);
        }
    }
    std::vector<DicomBlockPlan> blocks;
    for (const auto& group : groups) {
        std::vector<const Candidate*> stack;
        std::vector<const Candidate*> alone;
        for (const Candidate* c : group) (c->stacks ? stack : alone).push_back(c);
        // The keys after distance settle exact ties, so the order doesn't depend on how std::sort
        // treats equal elements.
        std::sort(stack.begin(), stack.end(), [](const Candidate* a, const Candidate* b) {
            return std::tie(a->distance, a->header->instanceNumber, a->header->path, a->ref.frame) <
                   std::tie(b->distance, b->header->instanceNumber, b->header->path, b->ref.frame);
        });
        if (!stack.empty()) SplitStack(stack, blocks);
        for (const Candidate* c : alone) {
            DicomBlockPlan plan;
            for (int frame = 0; frame < c->header->numberOfFrames; ++frame)
                plan.slices.push_back({c->ref.file, frame});
            blocks.push_back(std::move(plan));
        }
    }
    return blocks;
}

}  // namespace velk::img
