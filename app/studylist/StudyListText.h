#pragma once

#include <QString>

#include "core/ModalityClassification.h"

// The texts the study browser shows for one study: class names, dates, item lines and tooltips.
namespace velk {

// The display name of a class value ("CT", "X-ray", ...); a value that names no class is "Other".
QString ModalityClassName(int classValue);

// The class of a study list row. The browser always gives the study description first and the
// body part second.
ModalityClass StudyModalityClass(const QString& modality, const QString& studyDescription,
                                 const QString& bodyPart, const QString& modalitiesInStudy);

// "05 Mar 2024" from an ISO date or date-time or a DICOM date (yyyyMMdd); "Date unavailable"
// for a blank text; otherwise the first ten characters as they are.
QString FormatStudyDate(const QString& studyDate);

// The patient (or "Unnamed patient") on the first line, class and date on the second.
QString FormatStudyItemText(const QString& patientName, ModalityClass modalityClass,
                            const QString& studyDate);

// Study UID, study type, viewer mode and, when there is one, the body part, one per line.
QString FormatStudyItemToolTip(const QString& studyInstanceUID, ModalityClass modalityClass,
                               const QString& bodyPart);

// What an empty Organization tab says: the search that found nothing, else the type that has
// no studies, else that the organization has none.
QString EmptyOrganizationListText(const QString& searchText, int studyType);

// What an empty Recent tab says: that nothing was opened yet, or that none is of the type.
QString EmptyRecentListText(bool anyRecent, int studyType);

}  // namespace velk
