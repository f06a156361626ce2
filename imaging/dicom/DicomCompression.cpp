/*
 * Sorts DCMTK transfer syntaxes by the kind of decoding their pixels need, and names each kind for
 * error texts.
 */
#include "imaging/dicom/DicomCompression.h"

namespace velk::img {

DicomCompression CompressionOf(E_TransferSyntax xfer) {
    const DcmXfer syntax(xfer);
    if (!syntax.isEncapsulated()) return DicomCompression::None;
    // The process number is zero for syntaxes that are not classic JPEG, so this one test covers
    // the JPEG processes and leaves the other formats to the switch.
    if (syntax.getJPEGProcess8Bit() != 0) return DicomCompression::Jpeg;
    switch (xfer) {
        case EXS_JPEGLSLossless:
        case EXS_JPEGLSLossy:
            return DicomCompression::JpegLs;
        case EXS_JPEG2000LosslessOnly:
        case EXS_JPEG2000:
        case EXS_JPEG2000MulticomponentLosslessOnly:
        case EXS_JPEG2000Multicomponent:
            return DicomCompression::Jpeg2000;
        case EXS_RLELossless:
            return DicomCompression::Rle;
        default:
            return DicomCompression::Unsupported;
    }
}

std::string CompressionName(DicomCompression compression) {
    switch (compression) {
        case DicomCompression::Jpeg:
            return "JPEG";
        case DicomCompression::JpegLs:
            return "JPEG-LS";
        case DicomCompression::Jpeg2000:
            return "JPEG 2000";
        case DicomCompression::Rle:
            return "RLE";
        case DicomCompression::None:
        case DicomCompression::Unsupported:
            break;
    }
    // None and Unsupported share this general word; without a default label the compiler can warn
    // when an enumerator is added.
    return "compressed";
}

}  // namespace velk::img
