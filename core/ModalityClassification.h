#pragma once

#include <string>

namespace velk {

enum class ModalityClass {
    Other = 0,
    CT = 1,
    CBCT = 2,
    MRI = 3,
    XRay = 4,
    Panoramic = 5,
    Cephalometric = 6,
    Ultrasound = 7,
    Mammography = 8,
    NuclearMedicine = 9,
};

// True when modality equals code, or one token of list does (tokens cut at '\\', ',', ';',
// '/' and ' '). Both texts are already upper-cased.
bool MatchesDicomMultiValue(const std::string& modality, const std::string& list,
                            const std::string& code);

// The clinical class of a study or series by the first matching rule. It lives in core because
// both the viewer and the shell's study browser classify, and neither may use the other.
ModalityClass ClassifyModality(const std::string& modality, const std::string& description,
                               const std::string& secondDescription,
                               const std::string& modalitiesInStudy);

// The name a reader sees for a class ("CT", "X-ray", ...). The study list and the gateway's
// search both match it, so it lives beside the classes.
const char* ModalityClassDisplayName(ModalityClass modalityClass);

}  // namespace velk
