#include "imaging/views/LevelWindowSlider.h"

#include "view_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace velk::img {
namespace {

// What a window's widgets observe of its storage: the slider and the rendering manager watch
// the storage, the view its top image node. Changes run every observer once before the end.
struct Observers {
    Observers(DataStorage& storage, QWidget* parent)
        : slider(new LevelWindowSlider(storage, parent)),
          view(new SliceViewWidget(QStringLiteral("axial"), parent)),
          rendering(new RenderingManager(storage, parent)) {
        auto node = std::make_shared<DataNode>("volume");
        node->setImage(test::KnownVolume());
        storage.add(node);
        rendering->addRenderWindow(view->renderWindow());
        rendering->initializeViews(node->image()->geometry());
        node->setProperty("levelwindow", LevelWindow(100, 50));
        node->setProperty("visible", true);
    }
    LevelWindowSlider* slider;
    SliceViewWidget* view;
    RenderingManager* rendering;
};

// The storage is a member and the widgets are children: the members go first, then
// QWidget's destructor deletes the children, which still hold their subscriptions.
class WindowWithChildren : public QWidget {
public:
    WindowWithChildren() : observers_(storage_, this) {}

private:
    DataStorage storage_;
    Observers observers_;
};

// The widgets are members declared before the storage, so the storage goes first; they are
// made once every member is there.
class WindowStorageLast : public QWidget {
public:
    WindowStorageLast() { observers_ = std::make_unique<Observers>(storage_, this); }

private:
    std::unique_ptr<Observers> observers_;
    DataStorage storage_;
};

// The storage is declared first and outlives the widgets, which a window may also delete
// itself.
class WindowStorageFirst : public QWidget {
public:
    WindowStorageFirst() : observers_(storage_, this) {}
    ~WindowStorageFirst() override {
        delete observers_.rendering;
        delete observers_.slider;
        delete observers_.view;
    }

private:
    DataStorage storage_;
    Observers observers_;
};

// Run under AddressSanitizer: an observer that outlives its subject, or the other way round,
// must neither touch the dead one nor be called by it.
template <typename Window>
void ShowAndClose() {
    auto window = std::make_unique<Window>();
    window->resize(200, 200);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    test::ThreeViews::settle();
    window.reset();
    test::ThreeViews::settle();
}

TEST(ViewDestructionOrder, ChildrenDeletedByQtAfterTheStorage) {
    ShowAndClose<WindowWithChildren>();
}

TEST(ViewDestructionOrder, StorageDeclaredAfterTheWidgets) {
    ShowAndClose<WindowStorageLast>();
}

TEST(ViewDestructionOrder, StorageDeclaredBeforeTheWidgets) {
    ShowAndClose<WindowStorageFirst>();
}

}  // namespace
}  // namespace velk::img
