#pragma once

#include <QByteArray>

#include <optional>

namespace velk {

// Inflates raw deflate data that must come to exactly `expectedSize` bytes, allocating no more
// than that and stopping as soon as the output would pass it. Nothing when it would, when it
// ends short, or when the data is not valid deflate.
std::optional<QByteArray> InflateExactly(const char* data, qsizetype size, qsizetype expectedSize);

}  // namespace velk
