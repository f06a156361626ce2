#pragma once

#include <dcmtk/dcmdata/dcxfer.h>

#include <string>

namespace velk::img {

// How a transfer syntax stores its pixels, as far as decoding them goes.
enum class DicomCompression { None, Jpeg, JpegLs, Jpeg2000, Rle, Unsupported };

DicomCompression CompressionOf(E_TransferSyntax xfer);

// The format's name in error texts ("JPEG 2000").
std::string CompressionName(DicomCompression compression);

}  // namespace velk::img
