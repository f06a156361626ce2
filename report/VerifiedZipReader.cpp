#include "report/VerifiedZipReader.h"

#include <QtGui/private/qzipreader_p.h>
#include <zlib.h>
#include <QBuffer>
#include <QSet>

#include <optional>

namespace velk {
namespace {

constexpr qsizetype kEndRecordSize = 22;
constexpr qsizetype kMaxCommentSize = 0xFFFF;

std::uint32_t LittleEndian(const QByteArray& bytes, qsizetype at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The number of entries the end-of-central-directory record announces; nothing when there is
// no such record, it spans several disks, or it defers to a zip64 record.
std::optional<std::uint32_t> AnnouncedEntryCount(const QByteArray& bytes) {
    if (bytes.size() < kEndRecordSize) return std::nullopt;
    const qsizetype lowest =
        std::max<qsizetype>(0, bytes.size() - kEndRecordSize - kMaxCommentSize);
    for (qsizetype at = bytes.size() - kEndRecordSize; at >= lowest; --at) {
        if (LittleEndian(bytes, at, 4) != 0x06054b50) continue;
        if (at + kEndRecordSize + LittleEndian(bytes, at + 20, 2) != bytes.size()) continue;
        const std::uint32_t disk = LittleEndian(bytes, at + 4, 2);
        const std::uint32_t directoryDisk = LittleEndian(bytes, at + 6, 2);
        const std::uint32_t onDisk = LittleEndian(bytes, at + 8, 2);
        const std::uint32_t total = LittleEndian(bytes, at + 10, 2);
        const std::uint32_t directorySize = LittleEndian(bytes, at + 12, 4);
        const std::uint32_t directoryOffset = LittleEndian(bytes, at + 16, 4);
        if (disk != 0 || directoryDisk != 0 || onDisk != total || total == 0xFFFF ||
            directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
            return std::nullopt;
        return total;
    }
    return std::nullopt;
}

bool HasRecordedSizeAndCrc(const QByteArray& data, const QZipReader::FileInfo& info) {
    if (data.size() != info.size) return false;
    const auto crc =
        ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()),
                static_cast<uInt>(data.size()));
    return static_cast<uint>(crc) == info.crc;
}

}  // namespace

ZipPackage ReadVerifiedZip(const QByteArray& bytes) {
    ZipPackage package;
    QByteArray copy = bytes;
    QBuffer device(&copy);
    if (!device.open(QIODevice::ReadOnly)) {
        package.status = ZipReadStatus::DeviceError;
        return package;
    }
    const auto announced = AnnouncedEntryCount(copy);
    QZipReader reader(&device);
    if (!announced || reader.status() != QZipReader::NoError) return package;
    if (*announced == 0) {
        package.status = ZipReadStatus::Empty;
        return package;
    }
    if (static_cast<std::uint32_t>(reader.count()) != *announced) return package;

    std::vector<ZipEntry> entries;
    QSet<QString> names;
    for (const auto& info : reader.fileInfoList()) {
        if (names.contains(info.filePath)) return package;
        names.insert(info.filePath);
        ZipEntry entry{info.filePath, static_cast<bool>(info.isFile), {}};
        if (entry.isFile) {
            entry.data = reader.fileData(info.filePath);
            if (!HasRecordedSizeAndCrc(entry.data, info)) return package;
        }
        entries.push_back(std::move(entry));
    }
    package.status = ZipReadStatus::Ok;
    package.entries = std::move(entries);
    return package;
}

}  // namespace velk
