#pragma once

#include <QString>

#include <exception>

namespace velk {

// The user text of an exception that ended a background step; the thread pool's wrapper of an
// exception that is not a QException is unwrapped to the task's own error.
QString DescribeBackgroundFailure(const std::exception& error);

}  // namespace velk
