/*
 * Turns one progress report into the overlay's title, detail line and bar settings, without
 * touching a widget or keeping state between calls.
 */
#include "viewer/chrome/LoadingProgressText.h"

#include <algorithm>

namespace velk {

LoadingProgressText MakeLoadingProgressText(const QString& detail, int done, int total) {
    LoadingProgressText text;
    text.title = detail.trimmed().isEmpty() ? QStringLiteral("Loading study") : detail;
    // This early return leaves minimum and maximum at their default 0, which makes the bar busy.
    if (done < 0 || total < 1) {
        text.detail =
            detail.contains(QStringLiteral("cache"), Qt::CaseInsensitive)
                ? QStringLiteral("Checking the private local cache before using the network")
                : QStringLiteral("This can take longer for large CBCT series");
        return text;
    }
    text.maximum = total;
    // A report of 7 out of 5 fills the bar at 5 but reads "7 / 5".
    text.value = std::clamp(done, 0, total);
    text.format = QStringLiteral("%1 / %2").arg(done).arg(total);
    text.detail = done >= total
                      ? QStringLiteral("Download complete. Preparing the diagnostic viewer…")
                      : QStringLiteral("Securely downloading this series from Velk Cloud");
    return text;
}

}  // namespace velk
