#pragma once

#include <QObject>

class QWidget;

namespace velk {

// The 3D view's hand: open over the view, closed while a button turns or pans the camera.
class GrabHandCursor : public QObject {
public:
    // Watches view, which starts with the open hand; the filter lives as long as the view.
    static void install(QWidget& view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace velk
