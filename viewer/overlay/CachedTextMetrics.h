#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <Qt>

class QPaintDevice;

namespace velk {

// A font's metrics on a device that keep the advances they measured: measuring a line shapes
// it anew each time, some microseconds, and the overlays measure the same corner lines and
// letters at every repaint and at every change of their texts. Advances are kept per font and
// device resolution for the thread that measures, a bounded number of them.
class CachedTextMetrics {
public:
    CachedTextMetrics(const QFont& font, const QPaintDevice* device);

    double horizontalAdvance(const QString& text) const;
    double height() const { return metrics_.height(); }
    double ascent() const { return metrics_.ascent(); }
    double descent() const { return metrics_.descent(); }
    QString elidedText(const QString& text, Qt::TextElideMode mode, double width) const {
        return metrics_.elidedText(text, mode, width);
    }

private:
    QFontMetricsF metrics_;
    QHash<QString, double>& advances_;
};

}  // namespace velk
