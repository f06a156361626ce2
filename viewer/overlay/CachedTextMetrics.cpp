#include "viewer/overlay/CachedTextMetrics.h"

#include <QPaintDevice>

namespace velk {
namespace {

// More than the overlays measure at once in one font; the location lines change with every
// slice.
constexpr qsizetype kMaxAdvances = 256;

QHash<QString, double>& AdvancesFor(const QFont& font, const QPaintDevice* device) {
    thread_local QHash<QString, QHash<QString, double>> perFont;
    const int dpi = device != nullptr ? device->logicalDpiY() : 0;
    return perFont[font.key() + QLatin1Char('@') + QString::number(dpi)];
}

}  // namespace

CachedTextMetrics::CachedTextMetrics(const QFont& font, const QPaintDevice* device)
    : metrics_(font, device), advances_(AdvancesFor(font, device)) {}

double CachedTextMetrics::horizontalAdvance(const QString& text) const {
    const auto found = advances_.constFind(text);
    if (found != advances_.cend()) {
        return *found;
    }
    if (advances_.size() >= kMaxAdvances) {
        advances_.clear();
    }
    const double advance = metrics_.horizontalAdvance(text);
    advances_.insert(text, advance);
    return advance;
}

}  // namespace velk
