/*
 * Prepares a study's fields for display and composes the subtitle, the tooltip and the mode badge
 * from the result. MakeStudyDisplayTexts comes first, since the composing functions expect its
 * trimmed texts with the fallbacks filled in.
 */
#include "viewer/chrome/StudyDisplayTexts.h"

namespace velk {
namespace {

// Shared on purpose: TwoDModeBadgeText recognises a blank modality by comparing with this very
// text.
const QString kUnknownModality = QStringLiteral("Unknown modality");

QString TrimmedOr(const QString& text, const QString& fallback) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

}  // namespace

StudyDisplayTexts MakeStudyDisplayTexts(const StudyTexts& study) {
    StudyDisplayTexts texts;
    texts.patient = TrimmedOr(study.patientName, QStringLiteral("Unnamed patient"));
    texts.uid = TrimmedOr(study.studyInstanceUID, QStringLiteral("UID unavailable"));
    texts.modality = TrimmedOr(study.modality, kUnknownModality);
    texts.date = TrimmedOr(study.studyDate, QStringLiteral("Date unavailable"));
    texts.shortUid = ShortStudyUid(texts.uid);
    return texts;
}

QString ShortStudyUid(const QString& uid) {
    if (uid.size() <= 32) {
        return uid;
    }
    // 18 + 1 + 8 gives 27 characters, so a UID of 40 loses 14 from its middle.
    return uid.left(18) + QChar(0x2026) + uid.right(8);
}

QString StudySubtitle(const StudyDisplayTexts& texts) {
    // The three texts go into one arg() call, so a "%2" inside a modality is not taken for a
    // placeholder.
    return QStringLiteral("%1  ·  %2  ·  Study %3").arg(texts.modality, texts.date, texts.shortUid);
}

QString StudyUidToolTip(const StudyDisplayTexts& texts) {
    return QStringLiteral("Study Instance UID: %1").arg(texts.uid);
}

QString TwoDModeBadgeText(const StudyDisplayTexts& texts) {
    return texts.modality == kUnknownModality ? QStringLiteral("2D Study")
                                              : texts.modality + QStringLiteral(" 2D");
}

}  // namespace velk
