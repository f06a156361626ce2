#include "viewer/chrome/ToolIcons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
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
    // The overlays ask for their cursor on every refresh; parsing the SVG each time cost more
    // than the rest of a refresh. Cursors live on the GUI thread only.
    static QHash<QString, QCursor> made;
    if (const auto found = made.constFind(name); found != made.constEnd()) {
        return *found;
    }
    constexpr int kCursorSize = 28;
    const QPixmap pixmap =
        LoadToolIcon(name).pixmap(QSize(kCursorSize, kCursorSize), QIcon::Normal, QIcon::On);
    const QCursor cursor = pixmap.isNull() ? QCursor(Qt::ArrowCursor)
                                           : QCursor(pixmap, kCursorSize / 2, kCursorSize / 2);
    made.insert(name, cursor);
    return cursor;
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
