/*
 * Remembers where a file's compressed dataset starts and which filter reads it, so that a value
 * can be reached again later through a fresh stream. installCompressionFilter records both, and
 * newFactory combines them with the current position. Without a filter the base class supplies the
 * factory.
 */
#include "imaging/dicom/ReloadableInputFileStream.h"

namespace velk::img {
namespace {

// Opens the file where its compressed dataset starts and inflates it up to the value.
class InflatingFileStreamFactory : public DcmInputFileStreamFactory {
public:
    InflatingFileStreamFactory(const OFFilename& file, offile_off_t compressedStart,
                               E_StreamCompression compression, offile_off_t inflatedOffset)
        : DcmInputFileStreamFactory(file, compressedStart),
          compression_(compression),
          inflatedOffset_(inflatedOffset) {}

    DcmInputStream* create() const override {
        DcmInputStream* stream = DcmInputFileStreamFactory::create();
        // The filter this file's dataset was read through; a fresh stream takes it as well.
        stream->installCompressionFilter(compression_);
        // Must follow the filter: the offset counts inflated bytes, not bytes of the file.
        stream->skip(inflatedOffset_);
        return stream;
    }

    DcmInputStreamFactory* clone() const override { return new InflatingFileStreamFactory(*this); }

private:
    E_StreamCompression compression_;
    offile_off_t inflatedOffset_;
};

}  // namespace

ReloadableInputFileStream::ReloadableInputFileStream(const OFFilename& file)
    : DcmInputFileStream(file), file_(file) {}

OFCondition ReloadableInputFileStream::installCompressionFilter(E_StreamCompression filterType) {
    const offile_off_t start = tell();
    const OFCondition installed = DcmInputFileStream::installCompressionFilter(filterType);
    // A failed installation leaves compression_ unchanged, so newFactory does not rely on a filter
    // that is not there.
    if (installed.good()) {
        compression_ = filterType;
        compressedStart_ = start;
    }
    return installed;
}

DcmInputStreamFactory* ReloadableInputFileStream::newFactory() const {
    if (compression_ == ESC_none) return DcmInputFileStream::newFactory();
    // With the compressed data at 400 and tell() at 1400, create() opens the file at 400 and skips
    // 1000 inflated bytes.
    return new InflatingFileStreamFactory(file_, compressedStart_, compression_,
                                          tell() - compressedStart_);
}

}  // namespace velk::img
