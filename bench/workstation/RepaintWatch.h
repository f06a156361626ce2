#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

#include <functional>
#include <vector>

class QWidget;

namespace velk::bench {

// Notes when the repaint that follows an input is on the screen: every expected widget has
// finished a paint, and the window's backing-store pass that painted the last of them has put
// its pixels out. It delivers those paints and that pass itself, so that the time it takes is
// their end, not their start. Install it on the application.
class RepaintWatch : public QObject {
public:
    RepaintWatch(QWidget& window, const QElapsedTimer& clock) : window_(window), clock_(clock) {}

    // Forgets what was painted and waits for these widgets.
    void expect(const std::vector<QWidget*>& widgets);
    bool complete() const { return completedAtNs_ >= 0; }
    // Nanoseconds on the clock when the last expected paint ended, and when the pixels were
    // out; negative until then.
    qint64 paintedAtNs() const { return paintedAtNs_; }
    qint64 completedAtNs() const { return completedAtNs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allPainted() const { return painted_.size() == expected_.size(); }

    QWidget& window_;
    const QElapsedTimer& clock_;
    QSet<QObject*> expected_;
    QSet<QObject*> painted_;
    qint64 paintedAtNs_ = -1;
    qint64 completedAtNs_ = -1;
    bool deliveringPaint_ = false;
    bool deliveringPass_ = false;
};

// Milliseconds from an input to the end of the expected widgets' paints, and to their pixels
// being out on the screen.
struct RepaintTime {
    double paintedMs = 0.0;
    double shownMs = 0.0;
};

// Gives the input and runs the event loop until the expected widgets are repainted on the
// screen; throws when they are not within 10 s.
RepaintTime TimeRepaint(RepaintWatch& watch, const QElapsedTimer& clock,
                        const std::vector<QWidget*>& expected, const std::function<void()>& input);

}  // namespace velk::bench
