#pragma once

#include <QString>
#include <QtGlobal>

namespace velk {

// The viewer cache as the settings give it when a load starts: its folder, never blank; the
// days a study is kept (0 or below: only for the session); its quota in bytes. The window reads
// it, because what a blank or absent setting means is the settings' own business.
struct ViewerCacheChoice {
    QString root;
    int retentionDays = 1;
    quint64 quotaBytes = 0;
};

}  // namespace velk
