#pragma once

#include "imaging/core/DataStorage.h"
#include "imaging/core/LevelWindow.h"

#include <QString>

#include <optional>
#include <span>

namespace velk {

// One window/level preset of the keys 1 to 9, in the image's own units.
struct WindowPreset {
    const char* name;
    double width;
    double level;
};

// The nine presets; row n - 1 belongs to key n.
std::span<const WindowPreset> WindowPresetTable();
// The preset of key n, none outside 1..9.
std::optional<WindowPreset> WindowPresetForKey(int n);
// "%1 — W: %2  L: %3" without decimals; a negative level keeps its sign.
QString WindowPresetStatusText(const WindowPreset& preset);

// Gives every node that carries a "levelwindow" property the level window; nodes without
// one (plane nodes, for instance) are left alone.
void PushLevelWindow(img::DataStorage& storage, const img::LevelWindow& levelWindow);

// Sets the level window to the preset of key n and pushes it to every node. Returns the
// status text, or none for a key outside 1..9, which changes nothing.
std::optional<QString> ApplyWindowPreset(int n, img::LevelWindow& levelWindow,
                                         img::DataStorage& storage);

}  // namespace velk
