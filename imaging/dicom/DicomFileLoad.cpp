#include "imaging/dicom/DicomFileLoad.h"

#include "imaging/dicom/DicomReadError.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <exception>

namespace velk::img {

void LoadDicomFile(DcmFileFormat& file, const std::string& path, std::uint32_t maxReadLength) {
    OFCondition status;
    try {
        status = file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, maxReadLength);
    } catch (const std::exception&) {
        throw DicomReadError(path, "malformed data element");
    }
    if (status.bad()) throw DicomReadError(path, status.text());
}

}  // namespace velk::img
