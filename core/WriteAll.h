#pragma once

#include <string_view>

namespace velk {

// Writes every byte to the descriptor, resuming after partial writes and EINTR; false on the
// first failed write, with errno saying why (EIO for a write that took nothing), so that the
// caller can name the cause. Plain write(2) calls only, so the crash handler may use it too.
bool WriteAll(int fd, std::string_view bytes) noexcept;

}  // namespace velk
