#pragma once

#include <string_view>

namespace velk {

// Writes every byte to the descriptor, resuming after partial writes and EINTR; false on the
// first failed write. Plain write(2) calls only, so the crash handler may use it too.
bool WriteAll(int fd, std::string_view bytes) noexcept;

}  // namespace velk
