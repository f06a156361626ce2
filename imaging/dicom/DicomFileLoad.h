#pragma once

#include <cstdint>
#include <string>

class DcmFileFormat;

namespace velk::img {

// Parses a DICOM file into `file`, keeping values longer than maxReadLength on disk; those of a
// deflated dataset are held in memory, after a first read has skipped each of them. Skipping a
// value checks it against what the file holds, so one declared longer is refused before a buffer
// is sized by it. Every failure is a DicomReadError naming the file: DCMTK reports most by
// status, but throws standard exceptions on some malformed values, and those must not leave the
// reader.
void LoadDicomFile(DcmFileFormat& file, const std::string& path, std::uint32_t maxReadLength);

}  // namespace velk::img
