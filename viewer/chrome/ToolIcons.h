#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velk {

// The file of a resource beside the executable: application directory + "/resources/" +
// relativePath.
QString ResourceFilePath(const QString& relativePath);

// The tool icon of that name from resources/icons/<name>.svg; a missing file gives an icon
// whose pixmaps are null.
QIcon LoadToolIcon(const QString& name);

// A 28 x 28 cursor of the tool icon with its hot spot in the middle; the arrow cursor when the
// icon has no picture. Made once per name; GUI thread only.
QCursor MakeToolCursor(const QString& name);

// The whole SVG file painted into a transparent pixmap of that size; a missing or invalid file
// leaves it transparent.
QPixmap RenderSvgToPixmap(const QString& filePath, const QSize& size);

}  // namespace velk
