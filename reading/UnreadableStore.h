#pragma once

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

namespace velk {

// Renames a store that exists but cannot be read to "<name>.unreadable-<UTC time>" beside it
// and logs a warning, so the next save cannot overwrite what a person may still recover.
// The new path, or the empty path (logged as an error) when nothing could be moved.
std::filesystem::path MoveUnreadableAside(const std::filesystem::path& path);

// The store's document; nothing when the path is empty or no file is there, and nothing after
// moving aside a file that is there but cannot be opened or parsed.
std::optional<nlohmann::json> ReadStoreOrMoveAside(const std::filesystem::path& path);

}  // namespace velk
