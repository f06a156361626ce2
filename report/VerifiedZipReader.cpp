#include "report/VerifiedZipReader.h"

#include <QtGui/private/qzipreader_p.h>
#include <zlib.h>
#include <QBuffer>
#include <QSet>

#include <optional>

#include "report/BoundedInflate.h"
#include "report/ZipStructure.h"

namespace velk {
namespace {

// All entries of a package together inflate to at most this: the service sends a report of at
// most 25 MiB, and ten times that holds any real report's deflated XML but no zip bomb.
constexpr std::uint64_t kMaxInflatedPackageBytes = 256ull * 1024 * 1024;
// Deflate's densest code turns two bits into a 258-byte match, so one byte inflates to at most
// 1032: a larger declared size is a lie.
constexpr std::uint64_t kMaxDeflateRatio = 1032;
// What an entry may need to be read here: stored or deflated, no zip64.
constexpr std::uint16_t kHighestVersionNeeded = 20;
constexpr std::uint16_t kEncryptedFlag = 0x0001;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

std::uint32_t Crc32(const QByteArray& data) {
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                              reinterpret_cast<const Bytef*>(data.constData()),
                                              static_cast<uInt>(data.size())));
}

// The data of an entry whose declared size has been allowed for: exactly that many bytes with
// the recorded CRC-32, or nothing.
std::optional<QByteArray> EntryData(const QByteArray& zip, const ZipDirectoryRecord& record) {
    if (record.versionNeeded > kHighestVersionNeeded || (record.flags & kEncryptedFlag))
        return std::nullopt;
    const auto stored = LocateZipEntryBytes(zip, record);
    if (!stored) return std::nullopt;
    const char* begin = zip.constData() + stored->offset;
    const auto size = static_cast<qsizetype>(record.uncompressedSize);
    std::optional<QByteArray> data;
    if (stored->method == kStored && size <= stored->size) {
        data = QByteArray(begin, size);
    } else if (stored->method == kDeflated &&
               record.uncompressedSize <= kMaxDeflateRatio * std::uint64_t(stored->size)) {
        data = InflateExactly(begin, stored->size, size);
    }
    if (!data || Crc32(*data) != record.crc) return std::nullopt;
    return data;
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
    const auto records = ReadZipCentralDirectory(copy);
    QZipReader reader(&device);
    if (!records || reader.status() != QZipReader::NoError) return package;
    if (records->empty()) {
        package.status = ZipReadStatus::Empty;
        return package;
    }
    const QList<QZipReader::FileInfo> infos = reader.fileInfoList();
    if (static_cast<std::size_t>(infos.size()) != records->size()) return package;
    std::uint64_t declared = 0;
    for (std::size_t i = 0; i < records->size(); ++i)
        if (infos[static_cast<qsizetype>(i)].isFile) declared += (*records)[i].uncompressedSize;
    if (declared > kMaxInflatedPackageBytes) return package;

    // Qt's reader names the entries and tells files from folders; the data is read here, from
    // the same directory records, since Qt's reader trusts every size it is given.
    std::vector<ZipEntry> entries;
    QSet<QString> names;
    for (std::size_t i = 0; i < records->size(); ++i) {
        const QZipReader::FileInfo& info = infos[static_cast<qsizetype>(i)];
        const ZipDirectoryRecord& record = (*records)[i];
        if (names.contains(info.filePath)) return package;
        names.insert(info.filePath);
        ZipEntry entry{info.filePath, static_cast<bool>(info.isFile), {}};
        if (entry.isFile) {
            if (info.size != record.uncompressedSize || info.crc != record.crc) return package;
            auto data = EntryData(copy, record);
            if (!data) return package;
            entry.data = std::move(*data);
        }
        entries.push_back(std::move(entry));
    }
    package.status = ZipReadStatus::Ok;
    package.entries = std::move(entries);
    return package;
}

}  // namespace velk
