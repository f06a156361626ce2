#pragma once

#include "imaging/core/DataNode.h"
#include "imaging/core/ImageGeometry.h"
#include "imaging/core/ObserverList.h"

#include <optional>
#include <string>
#include <vector>

namespace velk::img {

enum class StorageEvent { Added, Removed, Changed };

// The nodes a window shows, in insertion order. Observers hear of every added and removed
// node and of every change of a node's data or properties (with the property key; empty for
// the data).
class DataStorage {
public:
    using Callback = ObserverList<StorageEvent, DataNode&, const std::string&>::Callback;

    DataStorage() = default;
    DataStorage(const DataStorage&) = delete;
    DataStorage& operator=(const DataStorage&) = delete;
    ~DataStorage();

    // A node already held, or null, is ignored.
    void add(DataNodePtr node);
    void remove(const DataNodePtr& node);
    void clear();
    const std::vector<DataNodePtr>& all() const { return nodes_; }
    bool empty() const { return nodes_.empty(); }
    // The first node with that name, or null.
    DataNodePtr named(const std::string& name) const;

    int addObserver(Callback callback) { return observers_.add(std::move(callback)); }
    void removeObserver(int id) { observers_.remove(id); }

    // What the image nodes span: one image's own oriented geometry; several images give the
    // world-aligned box around all of them, sampled at their finest spacing along each world
    // axis. Nothing without an image.
    std::optional<ImageGeometry> computeBoundingGeometry() const;

private:
    std::vector<DataNodePtr> nodes_;
    std::vector<int> nodeObserverIds_;
    ObserverList<StorageEvent, DataNode&, const std::string&> observers_;
};

}  // namespace velk::img
