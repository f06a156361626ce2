#pragma once

#include "viewer/overlay/GuideOverlayModel.h"

#include <QCursor>
#include <QString>

#include <optional>

namespace velk {

// The cursor drawn from a named tool icon ("crosshair", "rotate"). Qt's own shapes stand in
// here until the tool icons' cursors are available.
QCursor GuideToolCursor(const QString& iconName);

// The cursor the overlay shows for its state; none leaves the view its own cursor.
std::optional<QCursor> GuideOverlayCursor(const GuideOverlayModel& model);

}  // namespace velk
