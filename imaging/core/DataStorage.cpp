/*
 * Keeps the nodes of a scene and passes their change notices on to its own observers. add() and
 * remove() keep the node list and the subscription list in step, index by index, and notify only
 * after both are updated. The bounding geometry is computed afresh from the current images on each
 * call.
 */
#include "imaging/core/DataStorage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk::img {

void DataStorage::add(DataNodePtr node) {
    if (!node || std::find(nodes_.begin(), nodes_.end(), node) != nodes_.end()) {
        return;
    }
    DataNode* raw = node.get();
    // Captures a plain pointer: a shared one would sit in the node's own observer list and keep
    // the node alive.
    nodeSubscriptions_.push_back(raw->subscribe([this, raw](const NodeChange& change) {
        observers_.notify(StorageEvent::Changed, *raw, change);
    }));
    nodes_.push_back(std::move(node));
    observers_.notify(StorageEvent::Added, *raw, NodeChange{});
}

void DataStorage::remove(const DataNodePtr& node) {
    const auto found = std::find(nodes_.begin(), nodes_.end(), node);
    if (found == nodes_.end()) {
        return;
    }
    const auto index = static_cast<std::size_t>(found - nodes_.begin());
    // The argument may refer to an element of nodes_ itself, as it does when clear() calls this,
    // and the erase would invalidate it. The copy also keeps the node alive until the observers
    // have been told.
    const DataNodePtr keep = node;
    nodes_.erase(found);
    nodeSubscriptions_.erase(nodeSubscriptions_.begin() + static_cast<std::ptrdiff_t>(index));
    observers_.notify(StorageEvent::Removed, *keep, NodeChange{});
}

void DataStorage::clear() {
    // Goes through remove(), so observers hear of each node, last one first.
    while (!nodes_.empty()) {
        remove(nodes_.back());
    }
}

DataNodePtr DataStorage::named(const std::string& name) const {
    const auto found = std::find_if(nodes_.begin(), nodes_.end(),
                                    [&](const DataNodePtr& n) { return n->name() == name; });
    return found == nodes_.end() ? nullptr : *found;
}

std::optional<ImageGeometry> DataStorage::computeBoundingGeometry() const {
    std::vector<const ImageGeometry*> geometries;
    for (const DataNodePtr& node : nodes_) {
        if (node->image()) {
            geometries.push_back(&node->image()->geometry());
        }
    }
    if (geometries.empty()) {
        return std::nullopt;
    }
    // Returned as it is, because the box below would lose the orientation of an oblique image.
    if (geometries.size() == 1) {
        return *geometries.front();
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // The box starts inside out, so the first corner replaces both limits.
    Vec3 low{kInf, kInf, kInf};
    Vec3 high = -low;
    Vec3 finest = low;
    for (const ImageGeometry* g : geometries) {
        for (const Vec3& corner : g->corners()) {
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], corner[a]);
                high[a] = std::max(high[a], corner[a]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            Vec3 axis;
            axis[a] = 1.0;
            // The smallest step any image has along this world axis, whichever way the image is
            // turned.
            finest[a] = std::min(finest[a], g->spacingAlong(axis));
        }
    }
    // Whole voxels that fill the box exactly, so its centre and corners are the box's own.
    ImageGeometry::Dims dims{};
    Vec3 spacing;
    for (int a = 0; a < 3; ++a) {
        const double extent = high[a] - low[a];
        // An extent of 10 with a finest spacing of 3 rounds to 3 voxels, and the spacing becomes
        // 10 / 3. An extent below half a step still gets one voxel.
        dims[a] = std::max(1, static_cast<int>(std::lround(extent / finest[a])));
        spacing[a] = extent > 0.0 ? extent / dims[a] : finest[a];
    }
    // The origin is the centre of the first voxel, half a step inside the low corner.
    return ImageGeometry(low + spacing * 0.5, Mat3::identity(), spacing, dims);
}

}  // namespace velk::img
