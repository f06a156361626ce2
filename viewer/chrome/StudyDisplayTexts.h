#pragma once

#include <QString>

namespace velk {

// The open study's fields as the window holds them.
struct StudyTexts {
    QString patientName;
    QString studyInstanceUID;
    QString modality;
    QString studyDate;
};

// The study's fields as the chrome shows them: trimmed, with a fallback for each blank one.
struct StudyDisplayTexts {
    QString patient;
    QString uid;
    QString modality;
    QString date;
    QString shortUid;
};

StudyDisplayTexts MakeStudyDisplayTexts(const StudyTexts& study);

// A UID of at most 32 characters whole; a longer one as its first 18 characters, an ellipsis
// and its last 8, so that the subtitle stays on one line and both ends stay recognisable.
QString ShortStudyUid(const QString& uid);

// "<modality>  ·  <date>  ·  Study <short uid>"
QString StudySubtitle(const StudyDisplayTexts& texts);

// "Study Instance UID: <uid>"
QString StudyUidToolTip(const StudyDisplayTexts& texts);

// The header group's mode badge in the 2D review: "<modality> 2D", or "2D Study" when the
// modality is unknown.
QString TwoDModeBadgeText(const StudyDisplayTexts& texts);

}  // namespace velk
