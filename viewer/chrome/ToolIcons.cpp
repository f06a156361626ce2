#include "viewer/chrome/ToolIcons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace velk {

QString ResourceFilePath(const QString& relativePath) {
    return QCoreApplication::applicationDirPath() + "/resources/" + relativePath;
}

QIcon LoadToolIcon(const QString& name) {
    return QIcon(ResourceFilePath("icons/" + name + ".svg"));
}

QCursor MakeToolCursor(const QString& name) {
    constexpr int kCursorSize = 28;
    const QPixmap pixmap =
        LoadToolIcon(name).pixmap(QSize(kCursorSize, kCursorSize), QIcon::Normal, QIcon::On);
    if (pixmap.isNull()) {
        return QCursor(Qt::ArrowCursor);
    }
    return QCursor(pixmap, kCursorSize / 2, kCursorSize / 2);
}

QPixmap RenderSvgToPixmap(const QString& filePath, const QSize& size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    // The renderer warns on a file it cannot open; a missing logo is simply left blank.
    if (!QFileInfo(filePath).isFile()) {
        return pixmap;
    }
    QSvgRenderer renderer(filePath);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

}  // namespace velk
