#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace velk {

// One entry as the zip's central directory records it.
struct ZipDirectoryRecord {
    std::uint16_t versionNeeded = 0;
    std::uint16_t flags = 0;
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
};

// Where an entry's stored bytes lie in the zip, and their compression method.
struct ZipEntryBytes {
    qsizetype offset = 0;
    qsizetype size = 0;
    std::uint16_t method = 0;
};

// The records of the central directory, in order. Nothing when no end record closes the file,
// the package spans disks or defers to zip64, or a record is not whole where it should be.
std::optional<std::vector<ZipDirectoryRecord>> ReadZipCentralDirectory(const QByteArray& zip);

// The stored bytes of an entry, found through its local header. Nothing when that header is
// missing or they run past the end of the file.
std::optional<ZipEntryBytes> LocateZipEntryBytes(const QByteArray& zip,
                                                 const ZipDirectoryRecord& record);

}  // namespace velk
