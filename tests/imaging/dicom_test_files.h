/*
 * Turns a plain description of a slice into an uncompressed CT file on disk, so that a test names
 * just the attributes it cares about and takes defaults for the rest. WriteDicomSlice fills a
 * DCMTK dataset from a DicomSlice, gives it a newly generated instance UID and saves it, throwing
 * if the save fails. Position, window and frame count are left out of the file, not written blank,
 * when the description does not call for them.
 */
#pragma once

// Small DICOM files written with DCMTK for the reader's tests and benchmark.

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velk::test {

struct DicomSlice {
    std::string seriesUid = "1.2.826.0.1.3680043.9.7000.1";
    int rows = 4;
    int columns = 3;
    int frames = 1;
    std::optional<double> z = 0.0;
    long instance = 1;
    std::string photometric = "MONOCHROME2";
    int pixelRepresentation = 1;
    int bitsStored = 16;
    std::string slope = "1";
    std::string intercept = "0";
    // The backslash separates the values: 0.5 between rows, then 0.25 between columns. They differ
    // so that swapping them shows.
    std::string pixelSpacing = "0.5\\0.25";
    // Centre and width joined by a slash, as in "40/400".
    std::optional<std::string> window;
    // rows x columns x frames samples; empty means value = index.
    std::vector<std::int16_t> pixels;
};

inline void WriteDicomSlice(const std::filesystem::path& path, const DicomSlice& s) {
    DcmFileFormat file;
    DcmDataset* d = file.getDataset();
    // A UID has at most 64 characters, so it fits with its terminator.
    char sop[100];
    dcmGenerateUniqueIdentifier(sop);
    d->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
    d->putAndInsertString(DCM_SOPInstanceUID, sop);
    d->putAndInsertString(DCM_Modality, "CT");
    d->putAndInsertString(DCM_SeriesInstanceUID, s.seriesUid.c_str());
    d->putAndInsertString(DCM_InstanceNumber, std::to_string(s.instance).c_str());
    d->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(s.rows));
    d->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(s.columns));
    d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    d->putAndInsertString(DCM_PhotometricInterpretation, s.photometric.c_str());
    d->putAndInsertUint16(DCM_BitsAllocated, 16);
    d->putAndInsertUint16(DCM_BitsStored, static_cast<Uint16>(s.bitsStored));
    // Bits count from zero: 12 stored bits give high bit 11, 16 give 15.
    d->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(s.bitsStored - 1));
    d->putAndInsertUint16(DCM_PixelRepresentation, static_cast<Uint16>(s.pixelRepresentation));
    d->putAndInsertString(DCM_RescaleSlope, s.slope.c_str());
    d->putAndInsertString(DCM_RescaleIntercept, s.intercept.c_str());
    d->putAndInsertString(DCM_PixelSpacing, s.pixelSpacing.c_str());
    d->putAndInsertString(DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
    // The orientation above runs along x and y, so slices stack along z and only that coordinate
    // varies. A z of 1.5 is written as 10\20\1.500000.
    if (s.z) {
        const std::string position = "10\\20\\" + std::to_string(*s.z);
        d->putAndInsertString(DCM_ImagePositionPatient, position.c_str());
    }
    if (s.frames > 1) d->putAndInsertString(DCM_NumberOfFrames, std::to_string(s.frames).c_str());
    if (s.window) {
        d->putAndInsertString(DCM_WindowCenter, s.window->substr(0, s.window->find('/')).c_str());
        d->putAndInsertString(DCM_WindowWidth, s.window->substr(s.window->find('/') + 1).c_str());
    }
    // The cast comes first so that the whole product is computed in std::size_t.
    const std::size_t count = static_cast<std::size_t>(s.rows) * s.columns * s.frames;
    std::vector<std::int16_t> pixels = s.pixels;
    if (pixels.empty())
        for (std::size_t i = 0; i < count; ++i) pixels.push_back(static_cast<std::int16_t>(i));
    // DCMTK takes unsigned words here. The cast keeps the bit patterns, and PixelRepresentation
    // tells a reader whether they are signed.
    d->putAndInsertUint16Array(DCM_PixelData, reinterpret_cast<const Uint16*>(pixels.data()),
                               static_cast<unsigned long>(pixels.size()));
    if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit).bad())
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace velk::test
