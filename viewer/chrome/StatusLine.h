#pragma once

#include <QLabel>

namespace velk {

// The window's status line. Its text stays whole (text() is what was set); what it paints is
// that text fitted to its width by ElideStatusText, so that a failure's cause stays on screen
// at any window width, and hovering an elided text shows all of it.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(const QString& text, QWidget* parent = nullptr);

    // What the line shows at its present width.
    QString displayedText() const;
    // As narrow as the status bar needs: a long text is elided, it never widens the window.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textArea() const;
};

}  // namespace velk
