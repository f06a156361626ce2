#include "viewer/viewports/OpenGlAvailability.h"

#include "imaging/volume3d/VolumeRenderThread.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QString>

namespace velk {

bool IsOpenGlAvailable() {
    const QString platform = QGuiApplication::platformName();
    if (platform.isEmpty() || platform == QLatin1String("offscreen") ||
        platform == QLatin1String("minimal")) {
        return false;
    }
    // The 3D view draws on a thread of its own: a display that cannot do that has no 3D.
    if (!img::VolumeRenderThread::isSupported()) return false;
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    context.doneCurrent();
    return true;
}

}  // namespace velk
