#pragma once

#include <chrono>

#include "api/SessionUser.h"

namespace velk {

// Before sign-in: drops a stored legacy account, so that an old password does not stay on
// disk while the user signs in (or cancels).
void DropLegacySecretsBeforeSignIn();

// After sign-in, on one settings object: the legacy migration, then the viewer cache policy of
// the signed-in user's storage scope. A failing policy is logged as a warning and start-up
// goes on.
void ApplySignedInSettings(const SessionUser& user, std::chrono::system_clock::time_point now);

}  // namespace velk
