#pragma once

#include <cstdint>

namespace velk {

// How much a dump holds beyond its header.
enum class CrashDumpContent { Frames, FramesAndMaps, FramesMapsAndStatus };

// What the dying process knows about its end.
struct CrashReport {
    const char* reason;  // "signal" or "terminate"
    int signal;
    int code;
    std::uintptr_t address;
    std::int64_t unixMs;
};

// Loads the unwinder now, so that the first backtrace in a dying process need not.
void PrepareCrashBacktrace();

// Writes the dump file (0600, replacing one of that name): the header, the stack frames and,
// as the content says, copies of /proc/self/maps and /proc/self/status. Async-signal-safe; a
// file that cannot be created is given up silently.
void WriteCrashDump(const char* path, CrashDumpContent content, const CrashReport& report) noexcept;

}  // namespace velk
