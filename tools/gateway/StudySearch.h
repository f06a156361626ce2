#pragma once

#include <string>

namespace velk::gateway {

// What the study-list search looks at in one study, as Orthanc and the series facts give it.
struct StudySearchFields {
    std::string patientName;
    std::string patientId;
    std::string studyDate;
    std::string studyInstanceUID;
    std::string studyDescription;
    std::string bodyPart;
    std::string modality;
    std::string modalitiesInStudy;
};

// The date as the workstation's list shows it: "05 Mar 2024" from a DICOM or ISO date,
// "Date unavailable" when blank, otherwise the first ten characters as they are.
std::string ShownStudyDate(const std::string& studyDate);

// Whether the search text (already in lower case) is part of what the list shows for the study
// (patient or "Unnamed patient", type, shown date), its UID, description or body part, or of
// its patient id. The list filters its own rows by the same texts, so that what it finds while
// the user types is what the server then returns.
bool StudyMatchesSearch(const StudySearchFields& study, const std::string& needle);

}  // namespace velk::gateway
