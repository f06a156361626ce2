#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

class QWidget;

// Notes when the three MPR views have all finished a paint that showed an image: the first
// MPR frame the reader sees. It delivers those paints itself, so that the time it takes is the
// end of the paint, not its start.
class FirstMprFrame : public QObject {
public:
    explicit FirstMprFrame(const QElapsedTimer& clock) : clock_(clock) {}

    // Milliseconds on the clock when the frame was complete; negative until then.
    double completedAtMs() const { return completedAtNs_ < 0 ? -1.0 : completedAtNs_ / 1e6; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QElapsedTimer& clock_;
    QSet<QWidget*> painted_;
    qint64 completedAtNs_ = -1;
    bool delivering_ = false;
};
