#pragma once

#include "tools/gateway/Router.h"

namespace velk::gateway {

// POST /api/auth/login and GET /api/auth/me.
void RegisterAuthRoutes(Router& router);

}  // namespace velk::gateway
