#pragma once

#include "core/ExclusiveLockFile.h"

#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace velk {

// The window's private session folder: a fresh folder in the temporary directory, private to
// the user, removed with everything in it when this object goes. It holds its lock for its
// whole life, so that no other instance's start-up purge takes it for a stale one.
class PrivateSessionFolder {
public:
    // Throws std::runtime_error "Unable to create the private viewer session cache" when the
    // folder or its lock cannot be made.
    explicit PrivateSessionFolder(const QString& temporaryDirectory);

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    std::optional<ExclusiveLockFile> lock_;
};

}  // namespace velk
