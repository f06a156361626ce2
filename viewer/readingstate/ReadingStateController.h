#pragma once

#include <QObject>
#include <QString>

namespace velk {

// What a reading leaves behind besides its records: the hanging protocols, the reading position,
// the session file for recovery and the recent studies.
class ReadingStateController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void loadRecentStudies();
    void recoverLastSession();
    void restoreReadingState();
    void saveHangingProtocol();
    void saveSessionState();
    void rememberRecentStudy(const QString& orthancId, const QString& studyInstanceUID,
                             const QString& patientName, const QString& modality,
                             const QString& studyDate);
};

}  // namespace velk
