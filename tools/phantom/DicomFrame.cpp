/*
 * Encodes one image frame as a complete DICOM file through GDCM. EncodeDicom fills the data set
 * with the Put helpers and adds the pixel data last, which PixelData leaves raw or compresses. The
 * header and the codec both take their transfer syntax from GdcmSyntax, which keeps them in
 * agreement. Failures reported by GDCM become exceptions, and WriteDicomFile puts the finished
 * bytes on disk.
 */
#include "tools/phantom/DicomFrame.h"

#include <gdcmDataElement.h>
#include <gdcmFile.h>
#include <gdcmImage.h>
#include <gdcmImageChangeTransferSyntax.h>
#include <gdcmSmartPointer.h>
#include <gdcmTransferSyntax.h>
#include <gdcmWriter.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace velk::phantom {

namespace {

// A value matching neither compressed syntax ends up as explicit little endian.
gdcm::TransferSyntax GdcmSyntax(TransferSyntax syntax) {
    switch (syntax) {
        case TransferSyntax::JpegLsLossless:
            return gdcm::TransferSyntax::JPEGLSLossless;
        case TransferSyntax::Jpeg2000Lossless:
            return gdcm::TransferSyntax::JPEG2000Lossless;
        case TransferSyntax::ExplicitLittleEndian:
            break;
    }
    return gdcm::TransferSyntax::ExplicitVRLittleEndian;
}

void Put(gdcm::DataSet& ds, std::uint16_t group, std::uint16_t element, gdcm::VR vr,
         std::string value) {
    // An empty value omits the element altogether, so callers pass optional text without checking
    // it.
    if (value.empty()) return;
    // DICOM values have even length. UIDs are padded with a null and other text with a space, so
    // "1" becomes "1 ".
    if (value.size() % 2 != 0) value.push_back(vr == gdcm::VR::UI ? '\0' : ' ');
    gdcm::DataElement de(gdcm::Tag(group, element));
    de.SetVR(vr);
    de.SetByteValue(value.data(), static_cast<std::uint32_t>(value.size()));
    ds.Replace(de);
}

void PutUS(gdcm::DataSet& ds, std::uint16_t group, std::uint16_t element, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    // Low byte first whatever the host's byte order: 512 becomes the bytes 0 and 2.
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    gdcm::DataElement de(gdcm::Tag(group, element));
    de.SetVR(gdcm::VR::US);
    de.SetByteValue(bytes, 2);
    ds.Replace(de);
}

std::string Decimal(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    std::string s = text;
    if (s.size() > 16) {  // DS holds at most 16 characters
        // Ten digits overflow only with a minus sign and a three-digit exponent: -1.234567891e-100
        // takes 17 characters, and one digit fewer makes it 16.
        std::snprintf(text, sizeof text, "%.9g", v);
        s = text;
    }
    // Negative zero prints as "-0", so it is normalised.
    return s == "-0" ? "0" : s;
}

template <std::size_t N>
std::string Decimals(const std::array<double, N>& values) {
    std::string text;
    // A backslash separates the values of one element: 0.3 and 0.5 become 0.3\0.5.
    for (std::size_t i = 0; i < N; ++i) text += (i ? "\\" : "") + Decimal(values[i]);
    return text;
}

// The pixel data element in the frame's transfer syntax, encoded by GDCM's codecs.
gdcm::DataElement PixelData(const DicomFrame& frame) {
    const std::size_t count = static_cast<std::size_t>(frame.rows) * frame.columns;
    // A negative size would wrap around in count, so the signs are tested before count is
    // compared.
    if (frame.rows <= 0 || frame.columns <= 0 || frame.pixels.size() != count)
        throw std::invalid_argument("pixel buffer does not match rows x columns");
    // GDCM holds its input through a reference-counted pointer, so the image lives on the heap.
    const gdcm::SmartPointer<gdcm::Image> image = new gdcm::Image;
    image->SetNumberOfDimensions(2);
    image->SetDimension(0, static_cast<unsigned int>(frame.columns));
    image->SetDimension(1, static_cast<unsigned int>(frame.rows));
    // One sample of 16 allocated bits, with the highest used bit one below the stored count: 12
    // stored bits give high bit 11.
    image->SetPixelFormat(gdcm::PixelFormat(1, 16, static_cast<unsigned short>(frame.bitsStored),
                                            static_cast<unsigned short>(frame.bitsStored - 1),
                                            frame.isSigned ? 1 : 0));
    image->SetPhotometricInterpretation(
        gdcm::PhotometricInterpretation::GetPIType(frame.photometric.c_str()));
    // Describes the pixels as they are handed in, uncompressed; the target syntax is set on the
    // converter below.
    image->SetTransferSyntax(gdcm::TransferSyntax::ExplicitVRLittleEndian);
    gdcm::DataElement raw(gdcm::Tag(0x7FE0, 0x0010));
    raw.SetVR(gdcm::VR::OW);
    raw.SetByteValue(reinterpret_cast<const char*>(frame.pixels.data()),
                     static_cast<std::uint32_t>(count * 2));
    image->SetDataElement(raw);
    // The raw element already fits this syntax, so no codec runs.
    if (frame.syntax == TransferSyntax::ExplicitLittleEndian) return raw;
    gdcm::ImageChangeTransferSyntax change;
    change.SetTransferSyntax(GdcmSyntax(frame.syntax));
    change.SetInput(*image);
    if (!change.Change()) throw std::runtime_error("GDCM could not encode the pixel data");
    // Returned by value because the output image belongs to change, which ends with this function.
    return change.GetOutput().GetDataElement();
}

}  // namespace

const char* TransferSyntaxUid(TransferSyntax syntax) {
    return gdcm::TransferSyntax::GetTSString(GdcmSyntax(syntax));
}

std::string EncodeDicom(const DicomFrame& f) {
    gdcm::Writer writer;
    gdcm::File& file = writer.GetFile();
    // Readers choose their decoder from this header, so it has to match what PixelData produces
    // for the same frame.
    file.GetHeader().SetDataSetTransferSyntax(GdcmSyntax(f.syntax));
    // GDCM keeps the data set sorted by tag, so the order of the calls below does not affect the
    // file.
    gdcm::DataSet& ds = file.GetDataSet();
    using gdcm::VR;
    Put(ds, 0x0008, 0x0005, VR::CS, "ISO_IR 100");
    Put(ds, 0x0008, 0x0008, VR::CS, f.imageType);
    Put(ds, 0x0008, 0x0016, VR::UI, f.sopClassUID);
    Put(ds, 0x0008, 0x0018, VR::UI, f.sopInstanceUID);
    Put(ds, 0x0008, 0x0020, VR::DA, f.studyDate);
    Put(ds, 0x0008, 0x0030, VR::TM, f.studyTime);
    Put(ds, 0x0008, 0x0060, VR::CS, f.modality);
    Put(ds, 0x0008, 0x0070, VR::LO, "Velk Phantom");
    Put(ds, 0x0008, 0x1030, VR::LO, f.studyDescription);
    Put(ds, 0x0008, 0x103E, VR::LO, f.seriesDescription);
    Put(ds, 0x0010, 0x0010, VR::PN, f.patientName);
    Put(ds, 0x0010, 0x0020, VR::LO, f.patientId);
    Put(ds, 0x0018, 0x0015, VR::CS, f.bodyPart);
    if (f.sliceThickness) Put(ds, 0x0018, 0x0050, VR::DS, Decimal(*f.sliceThickness));
    // imagerPixelSpacing only decides whether the element is written; the values come from
    // pixelSpacing.
    if (f.imagerPixelSpacing) Put(ds, 0x0018, 0x1164, VR::DS, Decimals(f.pixelSpacing));
    Put(ds, 0x0020, 0x000D, VR::UI, f.studyInstanceUID);
    Put(ds, 0x0020, 0x000E, VR::UI, f.seriesInstanceUID);
    Put(ds, 0x0020, 0x0010, VR::SH, "1");
    Put(ds, 0x0020, 0x0011, VR::IS, std::to_string(f.seriesNumber));
    Put(ds, 0x0020, 0x0013, VR::IS, std::to_string(f.instanceNumber));
    Put(ds, 0x0020, 0x0020, VR::CS, f.patientOrientation);
    if (f.position) Put(ds, 0x0020, 0x0032, VR::DS, Decimals(*f.position));
    if (f.orientation) Put(ds, 0x0020, 0x0037, VR::DS, Decimals(*f.orientation));
    Put(ds, 0x0020, 0x0052, VR::UI, f.frameOfReferenceUID);
    if (f.sliceLocation) Put(ds, 0x0020, 0x1041, VR::DS, Decimal(*f.sliceLocation));
    PutUS(ds, 0x0028, 0x0002, 1);
    Put(ds, 0x0028, 0x0004, VR::CS, f.photometric);
    PutUS(ds, 0x0028, 0x0010, f.rows);
    PutUS(ds, 0x0028, 0x0011, f.columns);
    Put(ds, 0x0028, 0x0030, VR::DS, Decimals(f.pixelSpacing));
    PutUS(ds, 0x0028, 0x0100, 16);
    PutUS(ds, 0x0028, 0x0101, f.bitsStored);
    // Has to agree with the pixel format given to the codec in PixelData, as do the stored bits
    // and the sign.
    PutUS(ds, 0x0028, 0x0102, f.bitsStored - 1);
    PutUS(ds, 0x0028, 0x0103, f.isSigned ? 1 : 0);
    if (f.window) {
        // The centre comes first, then the width.
        Put(ds, 0x0028, 0x1050, VR::DS, Decimal((*f.window)[0]));
        Put(ds, 0x0028, 0x1051, VR::DS, Decimal((*f.window)[1]));
    }
    if (f.rescale) {
        // Intercept first, then slope: a stored 24 with intercept -1024 and slope 1 reads as -1000
        // HU.
        Put(ds, 0x0028, 0x1052, VR::DS, Decimal((*f.rescale)[0]));
        Put(ds, 0x0028, 0x1053, VR::DS, Decimal((*f.rescale)[1]));
        Put(ds, 0x0028, 0x1054, VR::LO, "HU");
    }
    // Throws when the pixel count does not match rows times columns, before anything is written.
    ds.Replace(PixelData(f));
    std::ostringstream out;
    writer.SetStream(out);
    if (!writer.Write()) throw std::runtime_error("GDCM could not write the DICOM file");
    return out.str();
}

void WriteDicomFile(const std::filesystem::path& path, const DicomFrame& frame) {
    // Encoding comes first, so a frame that cannot be encoded leaves no temporary file behind.
    const std::string bytes = EncodeDicom(frame);
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    // Runs after the scope has closed the stream. The temporary name sits in the same folder, so
    // the rename stays within one directory and replaces an earlier file at path.
    std::filesystem::rename(temporary, path);
}

}  // namespace velk::phantom
