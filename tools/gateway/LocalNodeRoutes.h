#pragma once

#include "tools/gateway/Router.h"

namespace velk::gateway {

// Cloud side: list and register Local Nodes, open node sessions.
void RegisterLocalNodeRoutes(Router& router);

// Node side: the node's identity and the study lookup by StudyInstanceUID.
void RegisterNodeRoutes(Router& router);

}  // namespace velk::gateway
