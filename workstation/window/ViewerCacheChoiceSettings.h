#pragma once

#include <QSettings>

#include "viewer/study/ViewerCacheChoice.h"

namespace velk {

// The viewer cache's folder, retention and quota, each as ViewerCacheSettings reads it.
ViewerCacheChoice ReadViewerCacheChoice(const QSettings& settings);

}  // namespace velk
