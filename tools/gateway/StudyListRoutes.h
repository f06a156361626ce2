#pragma once

#include "tools/gateway/Router.h"

namespace velk::gateway {

// GET /apps/pacs/api/studies and POST /apps/pacs/api/viewer-audit.
void RegisterStudyListRoutes(Router& router);

}  // namespace velk::gateway
