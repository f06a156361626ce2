#pragma once

#include "imaging/core/DataStorage.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/core/ObserverList.h"

#include <optional>

namespace velk::img {

// Follows the visible image node with the highest "layer" (the later one on a tie) and its
// "levelwindow". Observers run when that node changes or its level window does, so whatever
// shows the window follows a drag.
class LevelWindowManager {
public:
    explicit LevelWindowManager(DataStorage& storage);
    LevelWindowManager(const LevelWindowManager&) = delete;
    LevelWindowManager& operator=(const LevelWindowManager&) = delete;

    const DataNodePtr& activeNode() const { return active_; }
    std::optional<LevelWindow> levelWindow() const;
    // Sets the active node's "levelwindow"; nothing without an active node.
    void setLevelWindow(const LevelWindow& levelWindow);

    // The visible image node with a "levelwindow" and the highest "layer" (the later one on a
    // tie): the image the views show and the level window follows.
    static DataNodePtr topImageNode(const DataStorage& storage);

    Subscription subscribe(ObserverList<>::Callback callback) {
        return observers_.subscribe(std::move(callback));
    }

private:
    void onStorageEvent(const DataNode& node, const NodeChange& change);

    DataStorage& storage_;
    DataNodePtr active_;
    ObserverList<> observers_;
    // Last, so that it ends before the rest goes; a storage that goes first ends it itself.
    Subscription storageSubscription_;
};

}  // namespace velk::img
