/*
 * Sorts a study or series into one clinical class from its modality codes and free-text
 * descriptions, and gives each class its display text. ClassifyModality upper-cases its inputs
 * once, then tries an ordered chain of rules in which the first hit wins. Codes are compared as
 * whole tokens through MatchesDicomMultiValue, while description words match anywhere in the text.
 */
#include "core/ModalityClassification.h"

#include <initializer_list>
#include <string_view>

namespace velk {
namespace {

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool IsSeparator(char c) {
    return c == '\\' || c == ',' || c == ';' || c == '/' || c == ' ';
}

}  // namespace

bool MatchesDicomMultiValue(const std::string& modality, const std::string& list,
                            const std::string& code) {
    if (modality == code) {
        return true;
    }
    std::size_t start = 0;
    // The extra pass at i == list.size() closes the last token, which no separator follows. For
    // the list "CT\MR", i = 2 yields "CT" and i = 5 yields "MR"; an empty list yields one empty
    // token.
    for (std::size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || IsSeparator(list[i])) {
            if (std::string_view(list).substr(start, i - start) == code) {
                return true;
            }
            start = i + 1;
        }
    }
    return false;
}

ModalityClass ClassifyModality(const std::string& modality, const std::string& description,
                               const std::string& secondDescription,
                               const std::string& modalitiesInStudy) {
    const std::string m = UpperAscii(modality);
    const std::string l = UpperAscii(modalitiesInStudy);
    // The space keeps the end of one text and the start of the other from fusing into a word
    // neither contains.
    const std::string d = UpperAscii(description + " " + secondDescription);
    const auto has = [&](std::initializer_list<const char*> codes) {
        for (const char* code : codes) {
            if (MatchesDicomMultiValue(m, l, code)) {
                return true;
            }
        }
        return false;
    };
    const auto contains = [&](const char* word) { return d.find(word) != std::string::npos; };

    // The order of the rules matters: these three, which also read the descriptions, come before
    // the plain codes. Modality "CT" with description "Cone beam jaw" ends here as CBCT; with the
    // CT rule first it would become CT.
    if (has({"CBCT"}) || contains("CBCT") || contains("CONE BEAM")) return ModalityClass::CBCT;
    if (has({"PANO"}) || contains("PANORAM")) return ModalityClass::Panoramic;
    if (has({"CEPH"}) || contains("CEPHAL")) return ModalityClass::Cephalometric;
    if (has({"CT"})) return ModalityClass::CT;
    if (has({"MR", "MRI"})) return ModalityClass::MRI;
    if (has({"US"})) return ModalityClass::Ultrasound;
    if (has({"MG"})) return ModalityClass::Mammography;
    if (has({"NM", "PT", "PET", "SPECT"})) return ModalityClass::NuclearMedicine;
    if (has({"CR", "DX", "DXOD", "RG", "RF", "XA"})) return ModalityClass::XRay;
    return ModalityClass::Other;
}

const char* ModalityClassDisplayName(ModalityClass modalityClass) {
    switch (modalityClass) {
        case ModalityClass::CT:
            return "CT";
        case ModalityClass::CBCT:
            return "CBCT";
        case ModalityClass::MRI:
            return "MRI";
        case ModalityClass::XRay:
            return "X-ray";
        case ModalityClass::Panoramic:
            return "Panoramic";
        case ModalityClass::Cephalometric:
            return "Cephalometric";
        case ModalityClass::Ultrasound:
            return "Ultrasound";
        case ModalityClass::Mammography:
            return "Mammography";
        case ModalityClass::NuclearMedicine:
            return "PET / Nuclear Medicine";
        case ModalityClass::Other:
            break;
    }
    // Reached by Other and by any value outside the enumeration.
    return "Other";
}

}  // namespace velk
