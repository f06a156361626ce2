#pragma once

#include <QString>

#include <functional>

class QObject;

namespace velk {

// Hands a launch link's study to the Word report flow on the event loop's first pass, once the
// main window is shown; nothing happens when the context is destroyed first.
void OpenLaunchReportLater(QObject* context, const QString& studyInstanceUID,
                           std::function<void(const QString&)> openWordReport);

}  // namespace velk
