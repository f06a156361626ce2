#pragma once

namespace velk::img {

// The display interaction schemes, numbered as the tool modes name them.
enum class InteractionScheme { Base = 4, LevelWindow = 6, Pan = 7, Scroll = 8, Zoom = 9 };

}  // namespace velk::img
