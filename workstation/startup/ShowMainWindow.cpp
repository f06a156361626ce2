#include "workstation/startup/ShowMainWindow.h"

#include <QScreen>
#include <QWidget>

namespace velk {

void ShowMainWindow(QWidget& window) {
    // Where no window manager honours the maximised state (a bare X server), the geometry
    // alone makes the window fill the screen.
    if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
}

}  // namespace velk
