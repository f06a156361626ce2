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
// node (with an empty change of kind Other) and of every change of a node's data or
// properties, as the node reports it.
class DataStorage {
public:
    using Callback = ObserverList<StorageEvent, DataNode&, const NodeChange&>::Callback;

    DataStorage() = default;
    DataStorage(const DataStorage&) = delete;
    DataStorage& operator=(const DataStorage&) = delete;

    // A node already held, or null, is ignored.
    void add(DataNodePtr node);
    void remove(const DataNodePtr& node);
    void clear();
    const std::vector<DataNodePtr>& all() const { return nodes_; }
    bool empty() const { return nodes_.empty(); }
    // The first node with that name, or null.
    DataNodePtr named(const std::string& name) const;

    Subscription subscribe(Callback callback) { return observers_.subscribe(std::move(callback)); }

    // What the image nodes span: one image's own oriented geometry; several images give the
    // world-aligned box around all of them, sampled at their finest spacing along each world
    // axis. Nothing without an image.
    std::optional<ImageGeometry> computeBoundingGeometry() const;

private:
    // Declared so that the node subscriptions end first: a node that outlives the storage no
    // longer reaches it.
    ObserverList<StorageEvent, DataNode&, const NodeChange&> observers_;
    std::vector<DataNodePtr> nodes_;
    // One per node, in the order of nodes_.
    std::vector<Subscription> nodeSubscriptions_;
};

}  // namespace velk::img
