/*
 * Writes a crash report as plain text straight to a file descriptor, section by section: header,
 * frames, then optional copies of process files. Buffers are fixed arrays on the stack, because
 * the heap may be unusable in a dying process. PrepareCrashBacktrace has to run earlier, in normal
 * operation.
 */
#include "core/CrashDumpWriter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/SignalSafeText.h"
#include "core/WriteAll.h"

namespace velk {

namespace {

constexpr int kMaxFrames = 128;

// Copies in blocks until read returns 0, since files under /proc report no useful size. A source
// that can't be opened adds nothing, and a read error ends the copy with what was written so far.
void CopyFile(int fd, const char* source) noexcept {
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        // An interrupted read has transferred nothing, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        WriteAll(fd, std::string_view(block, static_cast<std::size_t>(n)));
    }
    ::close(in);
}

void WriteHeader(int fd, const CrashReport& report) noexcept {
    char buffer[512];
    SignalSafeText header(buffer, sizeof buffer);
    header.Append("Velk crash dump\nreason: ")
        .Append(report.reason)
        .Append("\nsignal: ")
        .AppendDecimal(report.signal)
        .Append("\ncode: ")
        .AppendDecimal(report.code)
        .Append("\naddress: ")
        .AppendHex(report.address)
        .Append("\nthread: ")
        .AppendDecimal(::gettid())
        .Append("\ntime: ")
        .AppendDecimal(report.unixMs)
        .Append("\n");
    WriteAll(fd, std::string_view(header.data(), header.size()));
}

}  // namespace

// The first backtrace call may load a library and allocate; one throwaway frame gets that done
// early.
void PrepareCrashBacktrace() {
    void* frames[1];
    static_cast<void>(::backtrace(frames, 1));
}

void WriteCrashDump(const char* path, CrashDumpContent content,
                    const CrashReport& report) noexcept {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteHeader(fd, report);
    WriteAll(fd, "\nframes:\n");
    // Deeper stacks are cut at kMaxFrames. backtrace_symbols_fd writes directly to the descriptor,
    // whereas backtrace_symbols would call malloc.
    void* frames[kMaxFrames];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, kMaxFrames), fd);
    if (content != CrashDumpContent::Frames) {
        WriteAll(fd, "\nmaps:\n");
        CopyFile(fd, "/proc/self/maps");
    }
    if (content == CrashDumpContent::FramesMapsAndStatus) {
        WriteAll(fd, "\nstatus:\n");
        CopyFile(fd, "/proc/self/status");
    }
    ::close(fd);
}

}  // namespace velk
