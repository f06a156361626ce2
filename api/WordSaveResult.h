/*
 * Carries the outcome of a save; the three flags stay false until set.
 */
#pragma once

#include <QString>

namespace velk {

struct WordSaveResult {
    bool saved = false;
    bool approved = false;
    bool createdVersion = false;
    QString versionId;
    QString canonicalVersionId;
    QString savedAt;
};

}  // namespace velk
