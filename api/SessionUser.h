#pragma once

#include <QString>

namespace velk {

// The signed-in user; a default-constructed one means "nobody".
struct SessionUser {
    QString id;
    QString email;
    QString name;
    QString role;
    QString organizationId;
    QString organizationName;
};

}  // namespace velk
