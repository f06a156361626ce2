#pragma once

#include "imaging/core/DataNode.h"

#include <QString>

namespace velk {

// The study the window has open or is loading, as the study list named it; the series fields
// are filled by the PACS road, the image node once its image is shown. Empty when no study is
// open.
struct OpenStudy {
    QString orthancId;
    QString studyInstanceUID;
    QString patientName;
    QString modality;
    QString studyDate;
    QString seriesInstanceUID;
    QString seriesDescription;
    img::DataNodePtr imageNode;

    bool isEmpty() const { return orthancId.isEmpty(); }
    void clear() { *this = OpenStudy(); }
};

}  // namespace velk
