#pragma once

#include "tools/gateway/Router.h"

namespace velk::gateway {

// The Word report service: templates, report sessions, document download and versioned upload.
void RegisterWordRoutes(Router& router);

}  // namespace velk::gateway
