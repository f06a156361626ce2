/*
 * Builds a synthetic CT series in memory and writes it to disk as numbered DICOM files.
 * MakeCtSeries checks the size, fills in missing UIDs and calls Slice once per slice; Slice
 * appends every field through Element, which relies on Put16 and Put32 for byte order. The
 * finished bytes stay in DicomFile strings until WriteDicomFiles saves them, so a series can also
 * be used without touching the disk. Study, series and frame UIDs are shared by all slices of one
 * call, while each slice gets its own SOP instance UID.
 */
#include "tools/phantom/dicom/DicomSeriesWriter.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace velk::phantom {

namespace {

constexpr const char* kCtImageStorage = "1.2.840.10008.5.1.4.1.1.2";
constexpr const char* kExplicitLittleEndian = "1.2.840.10008.1.2.1";
constexpr const char* kImplementationUid = "2.25.329800735698586629295641978511506172918";

// Low byte first, whatever the host's byte order, to match the explicit little-endian transfer
// syntax declared in the file.
void Put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// The low half goes first, so 0x12345678 is written as 78 56 34 12.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Appends one explicit-VR element; values are padded to even length as DICOM requires.
void Element(std::string& out, std::uint16_t group, std::uint16_t element, const char vr[3],
             std::string value) {
    // The pad byte is a null for UIDs and a space for text. It is added before the length is
    // written, so the stored length counts it: "CT1" is stored as four bytes.
    if (value.size() % 2 != 0) value.push_back(std::string(vr) == "UI" ? '\0' : ' ');
    Put16(out, group);
    Put16(out, element);
    out.append(vr, 2);
    const std::string longForm = "OB OW OF SQ UT UN";
    // These VRs carry two reserved bytes and a 32-bit length; the others have only a 16-bit
    // length, so their values must stay below 65536 bytes. A US element 0028,0010 holding 64
    // becomes 28 00 10 00 'U' 'S' 02 00 40 00.
    if (longForm.find(vr) != std::string::npos) {
        Put16(out, 0);
        Put32(out, static_cast<std::uint32_t>(value.size()));
    } else {
        Put16(out, static_cast<std::uint16_t>(value.size()));
    }
    out += value;
}

std::string US(std::uint16_t v) {
    std::string s;
    Put16(s, v);
    return s;
}

std::string Decimal(double v) {
    // Six significant digits keep the text within the 16 characters a DS value may have.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string Slice(const CtSeriesSpec& spec, int index, const std::string& sopUid,
                  const std::string& frameUid) {
    // Slice 0 lies at z = 0 and positions grow with the index; at 0.5 mm spacing slice 7 lies at
    // 3.5 mm.
    const double z = index * spec.sliceSpacingMm;
    std::string meta;
    // The explicit length of 2 is needed because the value starts with a null byte, where a plain
    // C string would end.
    Element(meta, 0x0002, 0x0001, "OB", std::string("\0\1", 2));
    Element(meta, 0x0002, 0x0002, "UI", kCtImageStorage);
    Element(meta, 0x0002, 0x0003, "UI", sopUid);
    Element(meta, 0x0002, 0x0010, "UI", kExplicitLittleEndian);
    Element(meta, 0x0002, 0x0012, "UI", kImplementationUid);
    std::string file(128, '\0');
    file += "DICM";
    // The group length counts the meta bytes that follow this element, which is why meta is
    // collected in a string of its own before anything is appended to file.
    Element(file, 0x0002, 0x0000, "UL", [&] {
        std::string v;
        Put32(v, static_cast<std::uint32_t>(meta.size()));
        return v;
    }());
    file += meta;

    std::string pixels;
    pixels.reserve(static_cast<std::size_t>(spec.rows) * spec.columns * 2);
    // The sphere is measured in pixels, so dz is converted from slice steps to pixel widths and
    // the sphere stays round when the two spacings differ. With 64 rows the radius is about 21.3
    // pixels; with 8 slices the centre is at index 3.5.
    const double cz = (spec.slices - 1) / 2.0, radius = spec.rows / 3.0;
    for (int r = 0; r < spec.rows; ++r) {
        for (int c = 0; c < spec.columns; ++c) {
            const double dx = c - spec.columns / 2.0, dy = r - spec.rows / 2.0,
                         dz = (index - cz) * spec.sliceSpacingMm / spec.pixelSpacingMm;
            const bool inside = std::sqrt(dx * dx + dy * dy + dz * dz) < radius;
            // Inside the sphere the values run from 1000 to 1006 in a diagonal pattern, so the
            // area is not flat; outside they are 40.
            const auto value = static_cast<std::int16_t>(inside ? 1000 + (r + c) % 7 : 40);
            Put16(pixels, static_cast<std::uint16_t>(value));
        }
    }
    const std::string spacing = Decimal(spec.pixelSpacingMm) + "\\" + Decimal(spec.pixelSpacingMm);
    // DICOM requires ascending tags within a data set, so a new element must be inserted at its
    // sorted place.
    Element(file, 0x0008, 0x0005, "CS", "ISO_IR 100");
    Element(file, 0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL");
    Element(file, 0x0008, 0x0016, "UI", kCtImageStorage);
    Element(file, 0x0008, 0x0018, "UI", sopUid);
    Element(file, 0x0008, 0x0020, "DA", spec.studyDate);
    Element(file, 0x0008, 0x0030, "TM", "101500");
    Element(file, 0x0008, 0x0050, "SH", "ACC" + std::to_string(spec.seriesNumber));
    Element(file, 0x0008, 0x0060, "CS", "CT");
    Element(file, 0x0008, 0x0070, "LO", "Velk Phantom");
    Element(file, 0x0008, 0x1030, "LO", spec.studyDescription);
    Element(file, 0x0008, 0x103E, "LO", spec.seriesDescription);
    Element(file, 0x0010, 0x0010, "PN", spec.patientName);
    Element(file, 0x0010, 0x0020, "LO", spec.patientId);
    Element(file, 0x0010, 0x0030, "DA", "19800101");
    Element(file, 0x0010, 0x0040, "CS", "O");
    Element(file, 0x0018, 0x0015, "CS", spec.bodyPart);
    Element(file, 0x0018, 0x0050, "DS", Decimal(spec.sliceSpacingMm));
    Element(file, 0x0020, 0x000D, "UI", spec.studyInstanceUID);
    Element(file, 0x0020, 0x000E, "UI", spec.seriesInstanceUID);
    Element(file, 0x0020, 0x0010, "SH", "1");
    Element(file, 0x0020, 0x0011, "IS", std::to_string(spec.seriesNumber));
    Element(file, 0x0020, 0x0013, "IS", std::to_string(index + 1));
    Element(file, 0x0020, 0x0032, "DS", "0\\0\\" + Decimal(z));
    Element(file, 0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
    Element(file, 0x0020, 0x0052, "UI", frameUid);
    Element(file, 0x0020, 0x1041, "DS", Decimal(z));
    Element(file, 0x0028, 0x0002, "US", US(1));
    Element(file, 0x0028, 0x0004, "CS", "MONOCHROME2");
    // The narrowing is lossless because MakeCtSeries limits rows and columns to 4096.
    Element(file, 0x0028, 0x0010, "US", US(static_cast<std::uint16_t>(spec.rows)));
    Element(file, 0x0028, 0x0011, "US", US(static_cast<std::uint16_t>(spec.columns)));
    Element(file, 0x0028, 0x0030, "DS", spacing);
    // 16 bits allocated, 16 stored, high bit 15 and signed: these four must agree with the int16
    // values written to pixels.
    Element(file, 0x0028, 0x0100, "US", US(16));
    Element(file, 0x0028, 0x0101, "US", US(16));
    Element(file, 0x0028, 0x0102, "US", US(15));
    Element(file, 0x0028, 0x0103, "US", US(1));
    Element(file, 0x0028, 0x1050, "DS", "400");
    Element(file, 0x0028, 0x1051, "DS", "2000");
    Element(file, 0x0028, 0x1052, "DS", "0");
    Element(file, 0x0028, 0x1053, "DS", "1");
    Element(file, 0x7FE0, 0x0010, "OW", pixels);
    return file;
}

}  // namespace

std::string NewDicomUid() {
    std::random_device device;
    __extension__ using U128 = unsigned __int128;
    U128 value = 0;
    // Four 32-bit draws fill the 128 bits.
    for (int i = 0; i < 4; ++i) value = (value << 32) | device();
    value |= U128(1) << 120;  // keeps the length steady, well under 64 characters
    std::string digits;
    // Digits come out lowest first, hence the insertion at the front. With bit 120 set there are
    // 37 to 39 of them, giving a UID of 42 to 44 characters.
    while (value > 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return "2.25." + digits;
}

std::vector<DicomFile> MakeCtSeries(CtSeriesSpec& spec) {
    if (spec.slices < 1 || spec.rows < 1 || spec.columns < 1 || spec.rows > 4096 ||
        spec.columns > 4096)
        throw std::invalid_argument("a CT series needs at least one slice of sensible size");
    // The generated UIDs are stored in the caller's spec, so a second call with the same spec adds
    // to the same study and series, under a new frame of reference and new instance UIDs.
    if (spec.studyInstanceUID.empty()) spec.studyInstanceUID = NewDicomUid();
    if (spec.seriesInstanceUID.empty()) spec.seriesInstanceUID = NewDicomUid();
    const std::string frameUid = NewDicomUid();
    std::vector<DicomFile> files;
    for (int i = 0; i < spec.slices; ++i) {
        const std::string sopUid = NewDicomUid();
        files.push_back({sopUid, Slice(spec, i, sopUid, frameUid)});
    }
    return files;
}

void WriteDicomFiles(const std::filesystem::path& folder, const std::vector<DicomFile>& files) {
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ofstream out(folder / (std::to_string(i + 1) + ".dcm"), std::ios::binary);
        out.write(files[i].bytes.data(), static_cast<std::streamsize>(files[i].bytes.size()));
        // A failed open also leaves the stream in a failed state, so this one check covers opening
        // and writing.
        if (!out) throw std::runtime_error("cannot write DICOM file " + std::to_string(i + 1));
    }
}

}  // namespace velk::phantom
