/*
 * Reads a DICOM file back through DCMTK or GDCM, so that tests can check written files against
 * decoders other than the project's own. ReadDicom loads the header with DCMTK, then picks a pixel
 * route by transfer syntax: a decoded copy for JPEG-LS, GDCM for JPEG 2000, DCMTK itself for the
 * rest. Failures to read or decode throw std::runtime_error. Text and Numbers later look up the
 * attribute strings gathered on the way.
 */
#include "DicomReadBack.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <gdcmImageReader.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace velk::test {

namespace {

constexpr const char* kJpegLsLossless = "1.2.840.10008.1.2.4.80";

// DCMTK's JPEG-LS codec clashes in one process with the CharLS that GDCM links, so its
// command-line decoder does the work in a process of its own.
std::filesystem::path DecodedJpegLs(const std::filesystem::path& path) {
    // The decoded copy lies beside its source, a.dcm giving a.dcm.raw.dcm, so the directory must
    // be writable. The caller removes it.
    const std::filesystem::path raw = path.string() + ".raw.dcm";
    const std::string command = "dcmdjpls '" + path.string() + "' '" + raw.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("dcmdjpls failed on " + path.string());
    return raw;
}

// Zero padding gives fixed nine-character keys such as "0028,0010", the form that Text compares
// against.
std::string TagKey(const DcmTag& tag) {
    char key[16];
    std::snprintf(key, sizeof key, "%04x,%04x", tag.getGroup(), tag.getElement());
    return key;
}

}  // namespace

// An absent attribute gives the same empty string as one without a value.
std::string ReadBack::Text(const std::string& tag) const {
    for (const auto& [key, value] : texts)
        if (key == tag) return value;
    return {};
}

// The text "0.3\0.3" becomes {0.3, 0.3}. Empty text gives an empty vector, because getline fails
// at once; a part that is not a number makes std::stod throw.
std::vector<double> ReadBack::Numbers(const std::string& tag) const {
    std::vector<double> values;
    std::stringstream in(Text(tag));
    std::string part;
    while (std::getline(in, part, '\\')) values.push_back(std::stod(part));
    return values;
}

ReadBack ReadDicom(const std::filesystem::path& path) {
    DcmFileFormat file;
    if (file.loadFile(path.c_str()).bad())
        throw std::runtime_error("DCMTK cannot read " + path.string());
    ReadBack back;
    OFString syntax;
    file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
    back.transferSyntax = syntax.c_str();
    if (back.transferSyntax == kJpegLsLossless) {
        const std::filesystem::path raw = DecodedJpegLs(path);
        // The copy is uncompressed, so this call does not recurse again. The original syntax is
        // put back afterwards, since the caller asks about the file it named.
        ReadBack decoded = ReadDicom(raw);
        std::filesystem::remove(raw);
        decoded.transferSyntax = back.transferSyntax;
        return decoded;
    }
    DcmDataset* ds = file.getDataset();
    for (unsigned long i = 0; i < ds->card(); ++i) {
        DcmElement* element = ds->getElement(i);
        // Pixels are handled below, and a sequence has no single text value.
        if (element->getTag() == DCM_PixelData || element->ident() == EVR_SQ) continue;
        OFString value;
        if (element->getOFStringArray(value).good())
            back.texts.emplace_back(TagKey(element->getTag()), value.c_str());
    }
    Uint16 rows = 0;
    Uint16 columns = 0;
    ds->findAndGetUint16(DCM_Rows, rows);
    ds->findAndGetUint16(DCM_Columns, columns);
    back.rows = rows;
    back.columns = columns;
    // One 16-bit word per pixel of a single frame; both decoders are held to exactly this number.
    const std::size_t count = static_cast<std::size_t>(rows) * columns;
    if (back.transferSyntax == "1.2.840.10008.1.2.4.90") {
        gdcm::ImageReader reader;
        reader.SetFileName(path.c_str());
        if (!reader.Read()) throw std::runtime_error("GDCM cannot read " + path.string());
        back.pixels.resize(count);
        // The length is in bytes and is compared before GetBuffer writes into the vector: 256 x
        // 256 pixels must come to 131072 bytes.
        if (reader.GetImage().GetBufferLength() != count * 2 ||
            !reader.GetImage().GetBuffer(reinterpret_cast<char*>(back.pixels.data())))
            throw std::runtime_error("GDCM cannot decode " + path.string());
        return back;
    }
    if (ds->chooseRepresentation(EXS_LittleEndianExplicit, nullptr).bad())
        throw std::runtime_error("DCMTK cannot decode " + path.string());
    const Uint16* words = nullptr;
    unsigned long length = 0;
    // The words stay the property of the dataset, so they are copied before file goes out of
    // scope.
    if (ds->findAndGetUint16Array(DCM_PixelData, words, &length).bad() || length != count)
        throw std::runtime_error("DCMTK finds no pixels in " + path.string());
    back.pixels.assign(words, words + count);
    return back;
}

}  // namespace velk::test
