/*
 * Finds the pixel data of a parsed dataset and gets compressed frames out of it as plain bytes.
 * PixelSequenceOf reaches the fragments through PixelDataOf, FrameFragments assigns them to
 * frames, and ReadFrameBytes joins the fragments of one range. The references returned point into
 * the dataset, which must outlive them. Calls that DCMTK reports as failed become a DicomReadError
 * naming the file.
 */
#include "imaging/dicom/DicomPixelData.h"

#include "imaging/dicom/DicomReadError.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

#include <algorithm>

namespace velk::img {
namespace {

DcmPixelItem& FragmentOf(const std::string& path, DcmPixelSequence& sequence, unsigned long item) {
    DcmPixelItem* fragment = nullptr;
    if (sequence.getItem(fragment, item).bad() || fragment == nullptr)
        throw DicomReadError(path, "unreadable pixel data fragment");
    return *fragment;
}

}  // namespace

DcmPixelData& PixelDataOf(const std::string& path, DcmDataset& dataset) {
    DcmElement* element = nullptr;
    // The type test is what permits the static_cast below.
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || element == nullptr ||
        element->ident() != EVR_PixelData)
        throw DicomReadError(path, "no pixel data");
    return *static_cast<DcmPixelData*>(element);
}

DcmPixelSequence& PixelSequenceOf(const std::string& path, DcmDataset& dataset) {
    DcmPixelSequence* sequence = nullptr;
    if (PixelDataOf(path, dataset)
            .getEncapsulatedRepresentation(dataset.getOriginalXfer(), nullptr, sequence)
            .bad() ||
        sequence == nullptr)
        throw DicomReadError(path, "no encapsulated pixel data");
    return *sequence;
}

std::vector<FragmentRange> FrameFragments(const std::string& path, DcmPixelSequence& sequence,
                                          int frames) {
    const unsigned long items = sequence.card();
    if (items < 2) throw DicomReadError(path, "encapsulated pixel data without fragments");
    // The offset table takes up one item, so a sequence of 5 items has 4 fragments.
    const unsigned long fragments = items - 1;
    const auto frameCount = static_cast<unsigned long>(frames);
    if (fragments < frameCount) throw DicomReadError(path, "truncated pixel data");
    // Four fragments for four frames pair off as [1, 2) to [4, 5). Six fragments for four frames
    // give the single range [1, 7), and callers can tell this case by the size of the result.
    if (fragments != frameCount) return {FragmentRange{1, items}};
    std::vector<FragmentRange> ranges;
    ranges.reserve(frameCount);
    for (unsigned long item = 1; item < items; ++item) ranges.push_back({item, item + 1});
    return ranges;
}

std::size_t FrameLength(const std::string& path, DcmPixelSequence& sequence, FragmentRange frame) {
    std::size_t length = 0;
    for (unsigned long item = frame.first; item < frame.end; ++item)
        length += FragmentOf(path, sequence, item).getLength();
    return length;
}

std::vector<std::uint8_t> ReadFrameBytes(const std::string& path, DcmPixelSequence& sequence,
                                         FragmentRange frame, std::size_t maxBytes,
                                         DcmFileCache* cache) {
    std::vector<std::uint8_t> bytes;
    // A caller that wants the whole frame passes the largest size_t, so the reservation is capped
    // by what the fragments hold.
    bytes.reserve(std::min(maxBytes, FrameLength(path, sequence, frame)));
    for (unsigned long item = frame.first; item < frame.end && bytes.size() < maxBytes; ++item) {
        DcmPixelItem& fragment = FragmentOf(path, sequence, item);
        // The last fragment may be read in part: with maxBytes 100 and fragments of 80 and 50
        // bytes, the second gives 20. The loop condition keeps the subtraction from wrapping.
        const auto take = static_cast<Uint32>(
            std::min<std::size_t>(fragment.getLength(), maxBytes - bytes.size()));
        // An empty fragment adds nothing, so no read is attempted for it.
        if (take == 0) continue;
        const std::size_t at = bytes.size();
        bytes.resize(at + take);
        if (fragment.getPartialValue(bytes.data() + at, 0, take, cache).bad())
            throw DicomReadError(path, "unreadable pixel data fragment");
    }
    return bytes;
}

}  // namespace velk::img
