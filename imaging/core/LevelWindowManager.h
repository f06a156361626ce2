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
    ~LevelWindowManager();

    const DataNodePtr& activeNode() const { return active_; }
    std::optional<LevelWindow> levelWindow() const;
    // Sets the active node's "levelwindow"; nothing without an active node.
    void setLevelWindow(const LevelWindow& levelWindow);

    // The visible image node with a "levelwindow" and the highest "layer" (the later one on a
    // tie): the image the views show and the level window follows.
    static DataNodePtr topImageNode(const DataStorage& storage);

    int addObserver(ObserverList<>::Callback callback) {
        return observers_.add(std::move(callback));
    }
    void removeObserver(int id) { observers_.remove(id); }

private:
    void onStorageEvent(const DataNode& node, const std::string& key);

    DataStorage& storage_;
    int storageObserverId_ = 0;
    DataNodePtr active_;
    ObserverList<> observers_;
};

}  // namespace velk::img
