/*
 * Follows one image node of a storage and tells observers when it or its level window changes.
 * Each storage event picks the node afresh through topImageNode, so visibility, layer and added
 * properties need no handling of their own. The setter only writes the node's property and leaves
 * notifying to the event path.
 */
#include "imaging/core/LevelWindowManager.h"

namespace velk::img {

LevelWindowManager::LevelWindowManager(DataStorage& storage)
    : storage_(storage),
      active_(topImageNode(storage)),
      storageSubscription_(
          storage.subscribe([this](StorageEvent, DataNode& node, const NodeChange& change) {
              onStorageEvent(node, change);
          })) {}

std::optional<LevelWindow> LevelWindowManager::levelWindow() const {
    return active_ ? active_->get<LevelWindow>(kLevelWindowKey) : std::nullopt;
}

void LevelWindowManager::setLevelWindow(const LevelWindow& levelWindow) {
    if (active_) {
        active_->setProperty(kLevelWindowKey, levelWindow);
    }
}

void LevelWindowManager::onStorageEvent(const DataNode& node, const NodeChange& change) {
    DataNodePtr active = topImageNode(storage_);
    const bool switched = active != active_;
    // Stored before notifying, so that an observer calling levelWindow() reads the new node.
    active_ = std::move(active);
    if (switched || (active_.get() == &node && change.kind == ChangeKind::LevelWindow)) {
        observers_.notify();
    }
}

DataNodePtr LevelWindowManager::topImageNode(const DataStorage& storage) {
    DataNodePtr best;
    for (const DataNodePtr& node : storage.all()) {
        if (!node->image() || !node->get<bool>("visible", true) ||
            !node->get<LevelWindow>(kLevelWindowKey)) {
            continue;
        }
        // The >= lets a later node win a tie: layers 2, 5, 5 give the third node.
        if (!best || node->get<int>("layer", 0) >= best->get<int>("layer", 0)) {
            best = node;
        }
    }
    return best;
}

}  // namespace velk::img
