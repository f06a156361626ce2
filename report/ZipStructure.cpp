/*
 * Parses the structure of a zip held in memory without inflating anything. The end record is found
 * from the back of the file and leads to the central directory, whose records are walked one after
 * another; each record then leads to its entry's local header and data. Offsets and lengths come
 * from the file itself, so they are checked against its size before the bytes they point at are
 * read, and a failed check gives an empty optional.
 */
#include "report/ZipStructure.h"

#include <algorithm>

namespace velk {
namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kDirectoryRecordSignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kDirectoryRecordSize = 46;
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kMaxCommentSize = 0xFFFF;

// Reads from the highest byte down, so the bytes 50 4B 05 06 give 0x06054b50. It does no bounds
// check: callers make sure the range is inside, and `size` is at most 4.
std::uint32_t LittleEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// True when `size` bytes from `at` lie inside the zip (in 64 bits, so that no sum wraps).
bool Inside(const QByteArray& zip, std::uint64_t at, std::uint64_t size) {
    return at + size <= static_cast<std::uint64_t>(zip.size());
}

// The end-of-central-directory record whose comment runs exactly to the end of the file.
std::optional<qsizetype> EndRecordAt(const QByteArray& zip) {
    if (zip.size() < kEndRecordSize) return std::nullopt;
    // A comment is at most 65535 bytes long, so the record cannot start earlier than this; small
    // files are searched from their first byte.
    const qsizetype lowest = std::max<qsizetype>(0, zip.size() - kEndRecordSize - kMaxCommentSize);
    for (qsizetype at = zip.size() - kEndRecordSize; at >= lowest; --at) {
        // The signature alone could also occur inside a comment, so the comment length must fit
        // too: in a 132-byte file, a record at 100 needs a 10-byte comment (100 + 22 + 10).
        if (LittleEndian(zip, at, 4) == kEndRecordSignature &&
            at + kEndRecordSize + LittleEndian(zip, at + 20, 2) == zip.size())
            return at;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<ZipDirectoryRecord>> ReadZipCentralDirectory(const QByteArray& zip) {
    const auto end = EndRecordAt(zip);
    if (!end) return std::nullopt;
    const std::uint32_t disk = LittleEndian(zip, *end + 4, 2);
    const std::uint32_t directoryDisk = LittleEndian(zip, *end + 6, 2);
    const std::uint32_t onDisk = LittleEndian(zip, *end + 8, 2);
    const std::uint32_t total = LittleEndian(zip, *end + 10, 2);
    const std::uint32_t directorySize = LittleEndian(zip, *end + 12, 4);
    const std::uint32_t directoryOffset = LittleEndian(zip, *end + 16, 4);
    if (disk != 0 || directoryDisk != 0 || onDisk != total || total == 0xFFFF ||
        directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        return std::nullopt;

    std::vector<ZipDirectoryRecord> records;
    std::uint64_t at = directoryOffset;
    // A total of 0 skips the loop and returns an empty list, which callers can tell from a
    // malformed directory.
    for (std::uint32_t i = 0; i < total; ++i) {
        if (!Inside(zip, at, kDirectoryRecordSize) ||
            LittleEndian(zip, static_cast<qsizetype>(at), 4) != kDirectoryRecordSignature)
            return std::nullopt;
        const auto field = [&](int offset, int size) {
            return LittleEndian(zip, static_cast<qsizetype>(at) + offset, size);
        };
        // Name, extra field and comment follow the fixed 46 bytes, so with lengths 17, 0 and 0 the
        // next record starts 63 bytes on.
        const std::uint64_t variable = std::uint64_t{field(28, 2)} + field(30, 2) + field(32, 2);
        if (!Inside(zip, at + kDirectoryRecordSize, variable)) return std::nullopt;
        records.push_back({static_cast<std::uint16_t>(field(6, 2)),
                           static_cast<std::uint16_t>(field(8, 2)), field(16, 4), field(20, 4),
                           field(24, 4), field(42, 4)});
        at += kDirectoryRecordSize + variable;
    }
    return records;
}

std::optional<ZipEntryBytes> LocateZipEntryBytes(const QByteArray& zip,
                                                 const ZipDirectoryRecord& record) {
    const std::uint64_t header = record.localHeaderOffset;
    if (!Inside(zip, header, kLocalHeaderSize)) return std::nullopt;
    const auto at = static_cast<qsizetype>(header);
    if (LittleEndian(zip, at, 4) != kLocalHeaderSignature) return std::nullopt;
    // The local header's own name and extra lengths are used, since its extra field may differ
    // from the directory's. A header at 0 with a 19-byte name and no extra field puts the data at
    // 49.
    const std::uint64_t data =
        header + kLocalHeaderSize + LittleEndian(zip, at + 26, 2) + LittleEndian(zip, at + 28, 2);
    if (!Inside(zip, data, record.compressedSize)) return std::nullopt;
    return ZipEntryBytes{static_cast<qsizetype>(data),
                         static_cast<qsizetype>(record.compressedSize),
                         static_cast<std::uint16_t>(LittleEndian(zip, at + 8, 2))};
}

}  // namespace velk
