#pragma once

#include "imaging/core/Image.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/core/LookupTable.h"
#include "imaging/core/NodeChange.h"
#include "imaging/core/ObserverList.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace velk::img {

class TransferFunction;

using PropertyValue = std::variant<bool, int, float, std::string, LevelWindow, LookupTable,
                                   std::shared_ptr<const TransferFunction>>;

// One item of a view's scene: optional image data and named, typed properties. Observers
// learn the key of every property that changed (an empty key when the image did) and what
// that change touches.
class DataNode {
public:
    explicit DataNode(std::string name = {}) : name_(std::move(name)) {}
    DataNode(const DataNode&) = delete;
    DataNode& operator=(const DataNode&) = delete;

    const std::string& name() const { return name_; }
    const ImagePtr& image() const { return image_; }
    // Attaches the image and adds the default image properties the node does not have yet:
    // "levelwindow", "LookupTable" grey, "Image Rendering.Mode" 1, "visible", "layer" 0 and
    // "opacity" 1.
    void setImage(ImagePtr image);

    // Sets a property and notifies when its value changed.
    void setProperty(const std::string& key, PropertyValue value);
    void removeProperty(const std::string& key);
    bool hasProperty(const std::string& key) const { return properties_.contains(key); }
    const PropertyValue* property(const std::string& key) const;
    // The property when it exists with type T.
    template <typename T>
    std::optional<T> get(const std::string& key) const {
        const PropertyValue* value = property(key);
        if (value == nullptr || !std::holds_alternative<T>(*value)) {
            return std::nullopt;
        }
        return std::get<T>(*value);
    }
    template <typename T>
    T get(const std::string& key, T fallback) const {
        return get<T>(key).value_or(std::move(fallback));
    }

    Subscription subscribe(ObserverList<const NodeChange&>::Callback callback) {
        return observers_.subscribe(std::move(callback));
    }

private:
    void setDefault(const std::string& key, PropertyValue value);

    std::string name_;
    ImagePtr image_;
    std::map<std::string, PropertyValue> properties_;
    ObserverList<const NodeChange&> observers_;
};

using DataNodePtr = std::shared_ptr<DataNode>;

}  // namespace velk::img
