#pragma once

#include <QObject>

namespace velk {

// The dental findings of the open study and their dialog.
class FindingsController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void loadFindings();
};

}  // namespace velk
