#pragma once

#include "imaging/core/DataStorage.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/core/LevelWindowManager.h"

#include <QWidget>

namespace velk::img {

// A vertical bar over the top image's value range (highest value at the top) with its window
// as a band. Dragging the band moves the level; dragging within a few pixels of either end of
// the band moves that bound. It follows every change of the top image's level window.
class LevelWindowSlider : public QWidget {
    Q_OBJECT
public:
    // Pixels from a band end within which a press takes that bound.
    static constexpr double kGripPixels = 4.0;
    // Free space above and below the bar.
    static constexpr int kMargin = 6;

    explicit LevelWindowSlider(DataStorage& storage, QWidget* parent = nullptr);
    LevelWindowSlider(const LevelWindowSlider&) = delete;
    LevelWindowSlider& operator=(const LevelWindowSlider&) = delete;

    LevelWindowManager& levelWindowManager() { return manager_; }
    QSize sizeHint() const override { return {22, 220}; }

    // The widget row of a value and the value of a row, on the bar's scale.
    double rowOf(double value, const LevelWindow& levelWindow) const;
    double valueAt(double row, const LevelWindow& levelWindow) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Grip { None, Band, Lower, Upper };

    LevelWindowManager manager_;
    Subscription subscription_;
    Grip grip_ = Grip::None;
    double pressRow_ = 0.0;
    LevelWindow pressWindow_;
};

}  // namespace velk::img
