#include "imaging/dicom/DicomFileLoad.h"

#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/ReloadableInputFileStream.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <exception>

namespace velk::img {
namespace {

OFCondition Read(DcmFileFormat& file, DcmInputStream& stream, std::uint32_t maxReadLength) {
    OFCondition status = stream.status();
    if (status.good()) status = file.clear();
    if (status.bad()) return status;
    file.transferInit();
    status = file.read(stream, EXS_Unknown, EGL_noChange, maxReadLength);
    file.transferEnd();
    return status;
}

}  // namespace

void LoadDicomFile(DcmFileFormat& file, const std::string& path, std::uint32_t maxReadLength) {
    OFCondition status;
    try {
        ReloadableInputFileStream stream(path.c_str());
        status = Read(file, stream, maxReadLength);
        // Each long value of a deflated dataset was skipped, which proved it fits in what the
        // dataset holds. Read again into memory, as DCMTK reads a deflated dataset, no value is
        // inflated afresh from the start of the dataset every time it is asked for.
        if (status.good() && stream.inflates())
            status = file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, maxReadLength);
    } catch (const std::exception&) {
        throw DicomReadError(path, "malformed data element");
    }
    if (status.bad()) throw DicomReadError(path, status.text());
}

}  // namespace velk::img
