#pragma once

#include <QFontMetrics>
#include <QString>

namespace velk {

// The status text as it fits in width pixels. An error names its cause last, after its final
// ": ", and a long path before it would push the cause off the line: what precedes the cause
// is elided in the middle instead, so that the start (what failed) and the cause both show.
// A cause wider than the line is all that shows, cut at its end.
QString ElideStatusText(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace velk
