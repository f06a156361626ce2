#include "imaging/dicom/DicomCodecRegistry.h"

#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <dcmtk/oflog/oflog.h>

#include <mutex>

namespace velk::img {

void EnsureDicomCodecsRegistered() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Refusals reach the caller as errors; DCMTK's own warnings would only clutter stderr.
        OFLog::configure(OFLogger::FATAL_LOG_LEVEL);
        // Some converters write position, orientation and spacing with the unknown VR; read as
        // their dictionary VR, they place the image instead of being skipped.
        dcmEnableUnknownVRConversion.set(OFTrue);
        // JPEG colour data comes back as RGB, whatever YBR form it was stored in.
        DJDecoderRegistration::registerCodecs(EDC_photometricInterpretation);
        DJLSDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

}  // namespace velk::img
