#include "imaging/dicom/DicomFileLoad.h"

#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/ReloadableInputFileStream.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <exception>

namespace velk::img {

void LoadDicomFile(DcmFileFormat& file, const std::string& path, std::uint32_t maxReadLength) {
    OFCondition status;
    try {
        ReloadableInputFileStream stream(path.c_str());
        status = stream.status();
        if (status.good()) status = file.clear();
        if (status.good()) {
            file.transferInit();
            status = file.read(stream, EXS_Unknown, EGL_noChange, maxReadLength);
            file.transferEnd();
        }
    } catch (const std::exception&) {
        throw DicomReadError(path, "malformed data element");
    }
    if (status.bad()) throw DicomReadError(path, status.text());
}

}  // namespace velk::img
