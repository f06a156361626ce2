#pragma once

#include <QString>

namespace velk {

// What the loading overlay shows for one progress report.
struct LoadingProgressText {
    QString title;
    QString detail;
    // The progress bar: minimum == maximum == 0 is Qt's busy animation.
    int minimum = 0;
    int maximum = 0;
    int value = 0;
    QString format;
};

// The overlay's texts and bar for a step's detail and its counts (done, total; -1 when unknown).
// Without counts the bar is busy; with them it stops at total while the text keeps the counts
// as reported.
LoadingProgressText MakeLoadingProgressText(const QString& detail, int done, int total);

}  // namespace velk
