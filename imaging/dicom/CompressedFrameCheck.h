#pragma once

#include "imaging/dicom/DicomFileHeader.h"

class DcmDataset;

namespace velk::img {

// Holds every compressed frame of a parsed dataset to what the DICOM header claims before any
// buffer is sized by that claim: a JPEG, JPEG-LS or JPEG 2000 frame's own header must describe
// the same image, an RLE frame must hold bytes enough to expand to it, and other compressed
// syntaxes, which cannot be decoded, are refused. Reads only the first bytes of each frame
// unless its header lies further in. Throws DicomReadError naming the file.
void CheckCompressedFrames(const DicomFileHeader& header, DcmDataset& dataset);

}  // namespace velk::img
