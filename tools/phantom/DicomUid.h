#pragma once

#include <string>

namespace velk::phantom {

// A fresh UID below the 2.25 root (a random 128-bit integer), so no registered root is needed.
std::string NewDicomUid();

}  // namespace velk::phantom
