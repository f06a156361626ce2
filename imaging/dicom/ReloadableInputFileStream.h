#pragma once

#include <dcmtk/dcmdata/dcistrmf.h>

namespace velk::img {

// A DCMTK file input stream that still hands out value factories once a compression filter is
// installed. DCMTK keeps a value longer than maxReadLength on disk only when its stream has a
// factory, and it then skips the value, which checks the declared length against what the stream
// holds. A deflated dataset has no factory in DCMTK, so every value's buffer would be sized by its
// declared length before a byte of it is read; here a deferred value of a deflated dataset is
// loaded by inflating the dataset again up to it.
class ReloadableInputFileStream : public DcmInputFileStream {
public:
    explicit ReloadableInputFileStream(const OFFilename& file);

    OFCondition installCompressionFilter(E_StreamCompression filterType) override;
    DcmInputStreamFactory* newFactory() const override;

    // Whether the dataset is read through a compression filter.
    bool inflates() const { return compression_ != ESC_none; }

private:
    OFFilename file_;
    E_StreamCompression compression_ = ESC_none;
    offile_off_t compressedStart_ = 0;
};

}  // namespace velk::img
