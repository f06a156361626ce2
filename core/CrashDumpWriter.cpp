#include "core/CrashDumpWriter.h"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/SignalSafeText.h"

namespace velk {

namespace {

constexpr int kMaxFrames = 128;

void WriteAll(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WriteText(int fd, std::string_view text) noexcept {
    WriteAll(fd, text.data(), text.size());
}

void CopyFile(int fd, const char* source) noexcept {
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char block[4096];
    for (;;) {
        const ssize_t n = ::read(in, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        WriteAll(fd, block, static_cast<std::size_t>(n));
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
    WriteAll(fd, header.data(), header.size());
}

}  // namespace

void PrepareCrashBacktrace() {
    void* frames[1];
    static_cast<void>(::backtrace(frames, 1));
}

void WriteCrashDump(const char* path, CrashDumpContent content,
                    const CrashReport& report) noexcept {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    WriteHeader(fd, report);
    WriteText(fd, "\nframes:\n");
    void* frames[kMaxFrames];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, kMaxFrames), fd);
    if (content != CrashDumpContent::Frames) {
        WriteText(fd, "\nmaps:\n");
        CopyFile(fd, "/proc/self/maps");
    }
    if (content == CrashDumpContent::FramesMapsAndStatus) {
        WriteText(fd, "\nstatus:\n");
        CopyFile(fd, "/proc/self/status");
    }
    ::close(fd);
}

}  // namespace velk
