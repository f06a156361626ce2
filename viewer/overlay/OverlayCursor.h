#pragma once

#include "viewer/overlay/GuideOverlayModel.h"

#include <QCursor>

#include <optional>

namespace velk {

// The cursor the overlay shows for its state; none leaves the view its own cursor.
std::optional<QCursor> GuideOverlayCursor(const GuideOverlayModel& model);

}  // namespace velk
