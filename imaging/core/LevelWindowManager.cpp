#include "imaging/core/LevelWindowManager.h"

namespace velk::img {

LevelWindowManager::LevelWindowManager(DataStorage& storage)
    : storage_(storage),
      storageObserverId_(
          storage.addObserver([this](StorageEvent, DataNode& node, const std::string& key) {
              onStorageEvent(node, key);
          })),
      active_(topImageNode(storage)) {}

LevelWindowManager::~LevelWindowManager() {
    storage_.removeObserver(storageObserverId_);
}

std::optional<LevelWindow> LevelWindowManager::levelWindow() const {
    return active_ ? active_->get<LevelWindow>("levelwindow") : std::nullopt;
}

void LevelWindowManager::setLevelWindow(const LevelWindow& levelWindow) {
    if (active_) {
        active_->setProperty("levelwindow", levelWindow);
    }
}

void LevelWindowManager::onStorageEvent(const DataNode& node, const std::string& key) {
    DataNodePtr active = topImageNode(storage_);
    const bool switched = active != active_;
    active_ = std::move(active);
    if (switched || (active_.get() == &node && key == "levelwindow")) {
        observers_.notify();
    }
}

DataNodePtr LevelWindowManager::topImageNode(const DataStorage& storage) {
    DataNodePtr best;
    for (const DataNodePtr& node : storage.all()) {
        if (!node->image() || !node->get<bool>("visible", true) ||
            !node->get<LevelWindow>("levelwindow")) {
            continue;
        }
        if (!best || node->get<int>("layer", 0) >= best->get<int>("layer", 0)) {
            best = node;
        }
    }
    return best;
}

}  // namespace velk::img
