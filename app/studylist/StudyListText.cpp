/*
 * Turns a study's raw metadata into the strings the study browser displays. The item text and the
 * tooltip both start from a class that is already decided and combine it with ModalityClassName,
 * while FormatStudyDate supplies the date for the item text. These are free functions without
 * shared state, so they can be called in any order.
 */
#include "app/studylist/StudyListText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace velk {

QString ModalityClassName(int classValue) {
    return QString::fromLatin1(ModalityClassDisplayName(static_cast<ModalityClass>(classValue)));
}

ModalityClass StudyModalityClass(const QString& modality, const QString& studyDescription,
                                 const QString& bodyPart, const QString& modalitiesInStudy) {
    return ClassifyModality(modality.toStdString(), studyDescription.toStdString(),
                            bodyPart.toStdString(), modalitiesInStudy.toStdString());
}

QString FormatStudyDate(const QString& studyDate) {
    // Trimming serves this blank test alone; the parsers below get the text as received.
    if (studyDate.trimmed().isEmpty()) return QStringLiteral("Date unavailable");
    // Month names in English whatever the user's locale.
    const QLocale english = QLocale::c();
    const QString format = QStringLiteral("dd MMM yyyy");
    const QDateTime iso = QDateTime::fromString(studyDate, Qt::ISODate);
    if (iso.isValid()) return english.toString(iso.date(), format);
    // The first eight characters are enough, so a time that follows is ignored: "20240305143000"
    // fails the ISO parse, is cut to "20240305" and becomes "05 Mar 2024".
    const QDate dicom = QDate::fromString(studyDate.left(8), QStringLiteral("yyyyMMdd"));
    if (dicom.isValid()) return english.toString(dicom, format);
    return studyDate.left(10);
}

QString FormatStudyItemText(const QString& patientName, ModalityClass modalityClass,
                            const QString& studyDate) {
    const QString name = patientName.trimmed();
    // The three-argument form of arg fills the markers in one pass, so a patient name that
    // contains "%2" is shown as it is and does not swallow the class name.
    return QStringLiteral("%1\n%2  |  %3")
        .arg(name.isEmpty() ? QStringLiteral("Unnamed patient") : name,
             ModalityClassName(static_cast<int>(modalityClass)), FormatStudyDate(studyDate));
}

QString FormatStudyItemToolTip(const QString& studyInstanceUID, ModalityClass modalityClass,
                               const QString& bodyPart) {
    const bool twoD = modalityClass == ModalityClass::XRay ||
                      modalityClass == ModalityClass::Panoramic ||
                      modalityClass == ModalityClass::Cephalometric ||
                      modalityClass == ModalityClass::Mammography;
    // Carries its own leading line break, so a study without a body part leaves no empty last
    // line.
    const QString bodyPartLine =
        bodyPart.isEmpty() ? QString() : QStringLiteral("\nBody part: %1").arg(bodyPart);
    return QStringLiteral("Study UID: %1\nStudy type: %2\nViewer mode: %3%4")
        .arg(studyInstanceUID, ModalityClassName(static_cast<int>(modalityClass)),
             twoD ? QStringLiteral("2D review") : QStringLiteral("Viewer review"), bodyPartLine);
}

QString EmptyOrganizationListText(const QString& searchText, int studyType) {
    const QString search = searchText.trimmed();
    if (!search.isEmpty()) return QStringLiteral("No studies match \"%1\"").arg(search);
    // Zero and above name a class; the "all types" value is -1 and falls through to the general
    // text.
    if (studyType >= 0) return QStringLiteral("No %1 studies").arg(ModalityClassName(studyType));
    return QStringLiteral("No studies yet");
}

QString EmptyRecentListText(bool anyRecent, int studyType) {
    // Without recent entries the type is left out, since nothing was opened whatever the filter
    // says.
    if (anyRecent && studyType >= 0)
        return QStringLiteral("No recent %1 studies").arg(ModalityClassName(studyType));
    return QStringLiteral("No recent studies yet");
}

}  // namespace velk
