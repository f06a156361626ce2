#pragma once

#include <QObject>

namespace velk {

// The key images captured of the open study.
class KeyImageController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void loadKeyImages();
};

}  // namespace velk
