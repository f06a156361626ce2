#pragma once

#include <QJsonObject>

#include "api/SessionUser.h"

namespace velk {

// The user object of a sign-in or session reply; the effective organization wins when named.
SessionUser ParseSessionUser(const QJsonObject& userObject);

}  // namespace velk
