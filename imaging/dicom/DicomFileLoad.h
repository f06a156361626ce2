#pragma once

#include <cstdint>
#include <string>

class DcmFileFormat;

namespace velk::img {

// Parses a DICOM file into `file`, keeping values longer than maxReadLength on disk, deflated
// datasets included. Such a value is skipped over first, so one declared longer than the file
// holds is refused before a buffer is sized by it. Every failure is a DicomReadError naming the
// file: DCMTK reports most by status, but throws standard exceptions on some malformed values,
// and those must not leave the reader.
void LoadDicomFile(DcmFileFormat& file, const std::string& path, std::uint32_t maxReadLength);

}  // namespace velk::img
