/*
 * Decompresses a headerless deflate block in a single zlib call and accepts the result on an exact
 * length match.
 */
#include "report/BoundedInflate.h"

#include <zlib.h>

#include <limits>

namespace velk {

std::optional<QByteArray> InflateExactly(const char* data, qsizetype size, qsizetype expectedSize) {
    // zlib counts in uInt; the expected size must stay below its maximum because one more byte is
    // allocated.
    if (size < 0 || expectedSize < 0 || size > std::numeric_limits<uInt>::max() ||
        expectedSize >= std::numeric_limits<uInt>::max())
        return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
    // One byte of room past the expected size: output that reaches it is already too long.
    QByteArray output(expectedSize + 1, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    // With expectedSize 10 the buffer holds 11: a stream of 11 bytes can still end normally and is
    // caught by the count, while a longer one never reaches Z_STREAM_END.
    if (result != Z_STREAM_END || produced != static_cast<uLong>(expectedSize)) return std::nullopt;
    output.truncate(expectedSize);
    return output;
}

}  // namespace velk
