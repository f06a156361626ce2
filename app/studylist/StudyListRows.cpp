/*
 * Turns stored studies and recent entries into the rows the two lists show. Both paths work out
 * the imaging class, drop rows of another type and format the text and tool tip alike. Only the
 * organization's rows are also matched against the search text, and only while the server has not
 * answered that search. Input order is kept.
 */
#include "app/studylist/StudyListRows.h"

#include <algorithm>

#include "app/studylist/StudyListText.h"

namespace velk {

namespace {

// A negative type lets every class through; otherwise the number must equal the class's enum
// value.
bool OfType(ModalityClass modalityClass, int studyType) {
    return studyType < 0 || static_cast<int>(modalityClass) == studyType;
}

}  // namespace

// Case and outer blanks do not make a new search: " Smith" counts as answered by "smith".
bool SearchAnswered(const QString& searchText, const QString& answeredSearch) {
    return searchText.trimmed().compare(answeredSearch.trimmed(), Qt::CaseInsensitive) == 0;
}

std::vector<StudyListRow> OrganizationStudyRows(const std::vector<ViewerStudySummary>& studies,
                                                const QString& searchText,
                                                const QString& answeredSearch, int studyType) {
    // An answered search leaves the query empty, so the server's choice stands. Filtering again
    // could hide studies it matched by something the text below does not contain.
    const QString query =
        SearchAnswered(searchText, answeredSearch) ? QString() : searchText.trimmed().toLower();
    std::vector<StudyListRow> rows;
    for (const ViewerStudySummary& study : studies) {
        const ModalityClass modalityClass = StudyModalityClass(
            study.modality, study.studyDescription, study.bodyPart, study.modalitiesInStudy);
        if (!OfType(modalityClass, studyType)) continue;
        const QString text = FormatStudyItemText(study.patientName, modalityClass, study.studyDate);
        if (!query.isEmpty()) {
            // The query is looked for as one piece, so "knee left" does not match "left knee". The
            // blanks keep the end of one field from running into the next.
            const QString haystack = text + ' ' + study.studyInstanceUID + ' ' +
                                     study.studyDescription + ' ' + study.bodyPart;
            if (!haystack.toLower().contains(query)) continue;
        }
        rows.push_back(
            {text, FormatStudyItemToolTip(study.studyInstanceUID, modalityClass, study.bodyPart),
             study.orthancId, study.studyInstanceUID, study.patientName, study.modality,
             study.studyDate});
    }
    return rows;
}

std::vector<StudyListRow> RecentStudyRows(const QList<QJsonObject>& recentEntries,
                                          const std::vector<ViewerStudySummary>& studies,
                                          int studyType) {
    std::vector<StudyListRow> rows;
    for (const QJsonObject& entry : recentEntries) {
        // A missing key or a value that is not a string gives an empty text.
        const auto text = [&](const char* key) {
            return entry.value(QLatin1String(key)).toString();
        };
        const QString patientName = text("patientName");
        const QString studyDate = text("studyDate");
        const QString modality = text("modality");
        const QString studyUid = text("studyUID");
        // Recent entries lack these three, so they are borrowed from the loaded study with the
        // same UID. Without a match they stay empty and the class rests on the modality alone, so
        // an entry's type can change once its study is loaded.
        QString description;
        QString bodyPart;
        QString modalitiesInStudy;
        const auto loaded = std::find_if(
            studies.begin(), studies.end(),
            [&](const ViewerStudySummary& study) { return study.studyInstanceUID == studyUid; });
        if (loaded != studies.end()) {
            description = loaded->studyDescription;
            bodyPart = loaded->bodyPart;
            modalitiesInStudy = loaded->modalitiesInStudy;
        }
        const ModalityClass modalityClass =
            StudyModalityClass(modality, description, bodyPart, modalitiesInStudy);
        if (!OfType(modalityClass, studyType)) continue;
        // Filled by position like the organization's rows; the raw modality is handed on, while
        // the class appears only in the text and tool tip.
        rows.push_back({FormatStudyItemText(patientName, modalityClass, studyDate),
                        FormatStudyItemToolTip(studyUid, modalityClass, bodyPart),
                        text("orthancId"), studyUid, patientName, modality, studyDate});
    }
    return rows;
}

}  // namespace velk
