/*
 * Carries a sign-in result: success flag, error text and user.
 */
#pragma once

#include <QString>

#include "api/SessionUser.h"

namespace velk {

struct LoginOutcome {
    bool ok = false;
    QString error;
    SessionUser user;
};

}  // namespace velk
