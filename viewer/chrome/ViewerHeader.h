#pragma once

#include <QWidget>

class QLabel;

namespace velk {

// The white card above the viewports naming the open study: title, subtitle and the mode
// badge. Hidden at start, like its badge; the view mode fills and shows them.
class ViewerHeader : public QWidget {
    Q_OBJECT
public:
    explicit ViewerHeader(QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QLabel* modeBadge() const { return modeBadge_; }

private:
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* modeBadge_ = nullptr;
};

}  // namespace velk
