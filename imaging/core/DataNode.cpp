/*
 * Stores a node's image and properties and notifies observers after each change has been made, so
 * a callback already reads the new state. Setting an equal value or removing an absent key stays
 * silent.
 */
#include "imaging/core/DataNode.h"

namespace velk::img {

void DataNode::setImage(ImagePtr image) {
    image_ = std::move(image);
    // A null image detaches the old one but leaves the properties in place; observers are still
    // told.
    if (image_) {
        setDefault(kLevelWindowKey, LevelWindow::forImage(*image_));
        setDefault(kLookupTableKey, LookupTable(LookupTableType::Grayscale));
        setDefault("Image Rendering.Mode", 1);
        setDefault("visible", true);
        setDefault("layer", 0);
        setDefault("opacity", 1.0f);
    }
    observers_.notify(NodeChange{std::string(), ChangeKind::Voxels});
}

void DataNode::setDefault(const std::string& key, PropertyValue value) {
    if (!hasProperty(key)) {
        setProperty(key, std::move(value));
    }
}

void DataNode::setProperty(const std::string& key, PropertyValue value) {
    const auto found = properties_.find(key);
    // The variant comparison includes the type, so int 1 replacing float 1.0 counts as a change.
    if (found != properties_.end() && found->second == value) {
        return;
    }
    properties_.insert_or_assign(key, std::move(value));
    observers_.notify(NodeChange{key, changeKindOf(key)});
}

void DataNode::removeProperty(const std::string& key) {
    if (properties_.erase(key) > 0) {
        observers_.notify(NodeChange{key, changeKindOf(key)});
    }
}

const PropertyValue* DataNode::property(const std::string& key) const {
    const auto found = properties_.find(key);
    return found == properties_.end() ? nullptr : &found->second;
}

}  // namespace velk::img
