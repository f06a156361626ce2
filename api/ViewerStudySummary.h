#pragma once

#include <QString>

namespace velk {

// One row of the study list, copied as text from the reply.
struct ViewerStudySummary {
    QString id;
    QString orthancId;
    QString studyInstanceUID;
    QString patientName;
    QString modality;
    QString modalitiesInStudy;
    QString studyDescription;
    QString bodyPart;
    QString studyDate;
    QString source;
};

}  // namespace velk
