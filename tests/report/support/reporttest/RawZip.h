#pragma once

#include <zlib.h>

#include <QByteArray>

#include <cstdint>
#include <limits>
#include <vector>

namespace velk::test {

// An entry written field by field, so that a test can declare sizes its data does not have.
struct RawZipEntry {
    QByteArray name;
    QByteArray data;           // the bytes as stored
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    // Where the directory says the local header is; where it really is unless set.
    std::uint32_t localHeaderOffset = std::numeric_limits<std::uint32_t>::max();
};

inline std::uint32_t Crc32Of(const QByteArray& data) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                            reinterpret_cast<const Bytef*>(data.constData()),
                                            static_cast<uInt>(data.size())));
}

// A stored entry declaring exactly what it holds.
inline RawZipEntry StoredEntry(const QByteArray& name, const QByteArray& data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    return {name, data, 0, Crc32Of(data), size, size};
}

// Raw deflate data of `mebibytes` MiB of zeros, a thousandth of that size: one MiB compressed
// once and repeated, each copy ended by a sync flush so that it stands alone, then a last block.
inline QByteArray DeflatedZeros(std::uint32_t mebibytes) {
    QByteArray zeros(1 << 20, '\0');
    QByteArray block(1 << 16, Qt::Uninitialized);
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = static_cast<uInt>(block.size());
    deflate(&stream, Z_SYNC_FLUSH);
    block.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    QByteArray data = block.repeated(mebibytes);
    data.append("\x03\x00", 2);  // a final fixed block holding only its end code
    return data;
}

inline std::uint32_t Crc32OfZeros(std::uint32_t mebibytes) {
    const auto mebibyte = static_cast<uLong>(Crc32Of(QByteArray(1 << 20, '\0')));
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::uint32_t i = 0; i < mebibytes; ++i) crc = crc32_combine(crc, mebibyte, 1 << 20);
    return static_cast<std::uint32_t>(crc);
}

// A deflated entry of zeros that declares its true size and CRC-32.
inline RawZipEntry ZerosEntry(const QByteArray& name, std::uint32_t mebibytes) {
    const QByteArray data = DeflatedZeros(mebibytes);
    return {
        name,           data, 8, Crc32OfZeros(mebibytes), static_cast<std::uint32_t>(data.size()),
        mebibytes << 20};
}

// A zip of the entries as declared: local headers, data, central directory, end record.
inline QByteArray RawZipOf(const std::vector<RawZipEntry>& entries) {
    const auto put = [](QByteArray& out, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // Version 2.0 made on MS-DOS, no flags, the same time stamp for every entry.
    const auto common = [&](QByteArray& out, const RawZipEntry& entry) {
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, entry.method, 2);
        put(out, 0x21000000, 4);
        put(out, entry.crc, 4);
        put(out, entry.compressedSize, 4);
        put(out, entry.uncompressedSize, 4);
        put(out, static_cast<std::uint32_t>(entry.name.size()), 2);
        put(out, 0, 2);
    };
    QByteArray zip;
    QByteArray directory;
    for (const auto& entry : entries) {
        const auto offset = static_cast<std::uint32_t>(zip.size());
        put(zip, 0x04034b50, 4);
        common(zip, entry);
        zip += entry.name + entry.data;
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        common(directory, entry);
        put(directory, 0, 2);  // comment length
        put(directory, 0, 2);  // disk
        put(directory, 0, 2);  // internal attributes
        put(directory, 0, 4);  // external attributes
        put(directory,
            entry.localHeaderOffset == std::numeric_limits<std::uint32_t>::max()
                ? offset
                : entry.localHeaderOffset,
            4);
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);  // this disk and the directory's disk
    put(zip, static_cast<std::uint32_t>(entries.size()), 2);
    put(zip, static_cast<std::uint32_t>(entries.size()), 2);
    put(zip, static_cast<std::uint32_t>(directory.size()), 4);
    put(zip, directoryOffset, 4);
    put(zip, 0, 2);  // comment length
    return zip;
}

}  // namespace velk::test
