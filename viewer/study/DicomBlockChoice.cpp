#include "viewer/study/DicomBlockChoice.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

#include "viewer/study/InconsistentDicomSeriesError.h"

namespace velk {
namespace {

// (frames available, slices missing) of the block that shows the gap.
using Incompleteness = std::pair<std::uint64_t, std::uint64_t>;

// The reader's count of missing slices; anything but a positive decimal that fits counts 1.
std::uint64_t MissingSlicesOf(const std::string& details) {
    std::uint64_t count = 0;
    const char* end = details.data() + details.size();
    const auto [stop, error] = std::from_chars(details.data(), end, count);
    const bool digitsOnly =
        !details.empty() &&
        std::all_of(details.begin(), details.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digitsOnly && error == std::errc() && stop == end && count != 0 ? count : 1;
}

// Keeps the record of the larger block.
void Record(std::optional<Incompleteness>& record, Incompleteness candidate) {
    if (!record || candidate.first > record->first) record = candidate;
}

bool HasReason(const img::DicomImageBlock& block, img::DicomSplitReasonType type) {
    return block.splitReason && block.splitReason->type == type;
}

}  // namespace

DicomBlockChoice ChooseDicomBlock(const img::DicomSeriesReader& reader) {
    DicomBlockChoice choice;
    std::uint64_t largest = 0;
    std::uint64_t frames = 0;
    std::uint64_t duplicates = 0;
    bool cut = false;
    std::optional<Incompleteness> incomplete;
    for (std::size_t i = 0; i < reader.numberOfOutputs(); ++i) {
        const img::DicomImageBlock& block = reader.output(i);
        const std::uint64_t count = block.frames.size();
        frames += count;
        if (count > largest) {
            largest = count;
            choice.selected = i;
        }
        cut = cut || block.splitReason.has_value();
        if (HasReason(block, img::DicomSplitReasonType::DuplicatePosition)) ++duplicates;
        if (HasReason(block, img::DicomSplitReasonType::MissingSlices))
            Record(incomplete, {count, MissingSlicesOf(block.splitReason->details)});
    }
    // Radiographs of one series stand alone, one frame each: none of them lacks a neighbour.
    if (largest == 1 && !cut) {
        choice.seriesImages = reader.numberOfOutputs();
        return choice;
    }
    // Frames, not files: an enhanced file holds the whole stack, and any frame the largest
    // block leaves out is one the volume would lack.
    if (largest < frames) {
        if (!incomplete && duplicates > 0) throw InconsistentDicomSeriesError(frames, duplicates);
        Record(incomplete, {largest, frames - largest});
    }
    if (incomplete) throw IncompleteDicomSeriesError(incomplete->first, incomplete->second);
    return choice;
}

}  // namespace velk
