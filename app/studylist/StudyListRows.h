#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

#include "api/ViewerStudySummary.h"

// Which studies the browser's two tabs show, and what each row carries, without any widget.
namespace velk {

// The type filter's value for "All study types"; every other value is a ModalityClass.
inline constexpr int kAllStudyTypes = -1;

struct StudyListRow {
    QString text;
    QString toolTip;
    // What a double click hands on, as received (unformatted, possibly blank).
    QString orthancId;
    QString studyInstanceUID;
    QString patientName;
    QString modality;
    QString studyDate;
};

// The Organization tab: the studies of the chosen type, in their order, whose item text, UID,
// description or body part contain the search text (trimmed, in any letter case). Studies the
// server returned for this very search text (`answeredSearch`) are all kept: the server also
// matches the patient id, which no row carries.
std::vector<StudyListRow> OrganizationStudyRows(const std::vector<ViewerStudySummary>& studies,
                                                const QString& searchText,
                                                const QString& answeredSearch, int studyType);

// Whether the stored rows are the server's answer to this search text (trimmed, any case).
bool SearchAnswered(const QString& searchText, const QString& answeredSearch);

// The Recent tab: the recent entries of the chosen type, in their order; the search text does
// not apply. An entry borrows description, body part and modalities from the loaded study with
// the same UID, so that it is classified as in the Organization tab.
std::vector<StudyListRow> RecentStudyRows(const QList<QJsonObject>& recentEntries,
                                          const std::vector<ViewerStudySummary>& studies,
                                          int studyType);

}  // namespace velk
