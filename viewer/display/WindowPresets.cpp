/*
 * Turns a number key into a fixed width and level, writes them into the caller's level window and
 * hands that to the nodes that already carry one. A key without a row ends the call before
 * anything is written, so neither the level window nor a node changes.
 */
#include "viewer/display/WindowPresets.h"

#include <array>

namespace velk {

namespace {

constexpr std::array<WindowPreset, 9> kPresets{{
    {"Bone", 1800, 400},
    {"Temporal bone", 2800, 600},
    {"Soft tissue", 400, 50},
    {"Brain", 80, 40},
    {"Lung", 1500, -600},
    {"Liver", 150, 30},
    {"Mediastinum", 350, 50},
    {"CT angio", 600, 300},
    {"Full range", 4000, 1000},
}};

}  // namespace

std::span<const WindowPreset> WindowPresetTable() {
    return kPresets;
}

std::optional<WindowPreset> WindowPresetForKey(int n) {
    if (n < 1 || n > static_cast<int>(kPresets.size())) {
        return std::nullopt;
    }
    // Keys count from 1 and rows from 0: key 4 reads row 3, Brain, with width 80 and level 40.
    return kPresets[static_cast<std::size_t>(n - 1)];
}

QString WindowPresetStatusText(const WindowPreset& preset) {
    return QStringLiteral("%1 — W: %2  L: %3")
        .arg(QString::fromUtf8(preset.name))
        .arg(preset.width, 0, 'f', 0)
        .arg(preset.level, 0, 'f', 0);
}

void PushLevelWindow(img::DataStorage& storage, const img::LevelWindow& levelWindow) {
    for (const img::DataNodePtr& node : storage.all()) {
        if (node->get<img::LevelWindow>("levelwindow")) {
            node->setProperty("levelwindow", levelWindow);
        }
    }
}

std::optional<QString> ApplyWindowPreset(int n, img::LevelWindow& levelWindow,
                                         img::DataStorage& storage) {
    const std::optional<WindowPreset> preset = WindowPresetForKey(n);
    if (!preset) {
        return std::nullopt;
    }
    // Level goes first here although the table lists width first: key 5 passes -600, then 1500.
    levelWindow.setLevelWindow(preset->level, preset->width, true);
    PushLevelWindow(storage, levelWindow);
    return WindowPresetStatusText(*preset);
}

}  // namespace velk
