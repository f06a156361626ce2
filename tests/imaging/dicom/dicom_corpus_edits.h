#pragma once

// Files of the pydicom corpus written back with their DICOM header or first fragment changed.

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velk::test {

inline const std::filesystem::path kCorpus =
    "/usr/lib/python3/dist-packages/pydicom/data/test_files";

using DatasetEdit = std::function<void(DcmDataset&)>;
using CodestreamEdit = std::function<void(std::vector<Uint8>&)>;

// Writes the corpus file to out after edit, in its own transfer syntax unless xfer names
// another.
inline std::function<void(const std::filesystem::path&)> EditedCorpusFile(
    const std::string& name, DatasetEdit edit, E_TransferSyntax xfer = EXS_Unknown) {
    return [=](const std::filesystem::path& out) {
        DcmFileFormat file;
        ASSERT_TRUE(file.loadFile((kCorpus / name).c_str()).good()) << name;
        edit(*file.getDataset());
        ASSERT_TRUE(file.saveFile(out.c_str(), xfer).good()) << name;
    };
}

// Rewrites the first fragment, where the frame of a single-frame file starts.
inline DatasetEdit WithFirstFragment(CodestreamEdit edit) {
    return [=](DcmDataset& dataset) {
        DcmElement* element = nullptr;
        DcmPixelSequence* sequence = nullptr;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        ASSERT_TRUE(dataset.findAndGetElement(DCM_PixelData, element).good());
        ASSERT_TRUE(
            static_cast<DcmPixelData*>(element)
                ->getEncapsulatedRepresentation(dataset.getOriginalXfer(), nullptr, sequence)
                .good());
        ASSERT_TRUE(sequence->getItem(item, 1).good());
        ASSERT_TRUE(item->getUint8Array(bytes).good());
        std::vector<Uint8> code(bytes, bytes + item->getLength());
        edit(code);
        item->putUint8Array(code.data(), static_cast<unsigned long>(code.size()));
    };
}

// The offset just past the first marker segment of kind marker (its 0xFF byte at the start).
inline std::size_t PastSegment(const std::vector<Uint8>& code, Uint8 marker) {
    for (std::size_t i = 0; i + 3 < code.size(); ++i)
        if (code[i] == 0xFF && code[i + 1] == marker)
            return i + 2 + ((std::size_t{code[i + 2]} << 8) | code[i + 3]);
    ADD_FAILURE() << "no marker " << int{marker};
    return code.size();
}

}  // namespace velk::test
