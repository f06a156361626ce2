#include "core/CrashHandler.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>

#include "core/CrashDumpName.h"
#include "core/CrashDumpWriter.h"
#include "core/PrivateFiles.h"

namespace velk {

namespace {

constexpr std::size_t kNameCapacity = 1024;
// Room for the time, the process id and ".dmp" behind the prefix.
constexpr std::size_t kMaxPrefixLength = kNameCapacity - 32;
constexpr std::string_view kAppFallback = "velk";
constexpr std::string_view kVersionFallback = "unknown";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Set once by Install, before the handlers exist, and only read afterwards.
std::atomic<bool> gInstalled{false};
char gPrefix[kNameCapacity];
std::size_t gPrefixLength = 0;
CrashDumpContent gContent = CrashDumpContent::FramesAndMaps;
std::filesystem::path gDumpDirectory;

// A stack overflow leaves no stack for the handler; it runs here instead.
alignas(16) char gAlternateStack[64 * 1024];

CrashDumpContent ContentOf(CrashDumpKind kind) {
    switch (kind) {
        case CrashDumpKind::Full:
            return CrashDumpContent::FramesMapsAndStatus;
        case CrashDumpKind::Minimal:
            return CrashDumpContent::Frames;
        default:
            return CrashDumpContent::FramesAndMaps;
    }
}

std::int64_t UnixMsNow() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

bool CrashHandler::Install(const CrashHandlerConfig& config) {
    std::error_code ec;
    if (!CreatePrivateDirectories(config.dumpDirectory, ec)) return false;
    PrepareCrashBacktrace();

    const std::string prefix =
        (config.dumpDirectory / (SanitizeDumpNamePart(config.appName, kAppFallback) + "-" +
                                 SanitizeDumpNamePart(config.appVersion, kVersionFallback) + "-"))
            .string();
    if (prefix.size() >= kMaxPrefixLength) return false;
    std::memcpy(gPrefix, prefix.data(), prefix.size());
    gPrefixLength = prefix.size();
    gContent = ContentOf(config.dumpKind);

    PruneOldDumps(config);

    stack_t alternate{};
    alternate.ss_sp = gAlternateStack;
    alternate.ss_size = sizeof gAlternateStack;
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &CrashHandler::OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
    std::set_terminate(&CrashHandler::OnFatalError);

    gDumpDirectory = config.dumpDirectory;
    gInstalled.store(true);
    return true;
}

std::filesystem::path CrashHandler::DumpDirectory() {
    return gDumpDirectory;
}

void CrashHandler::OnFatalSignal(int signal, siginfo_t* info, void* /*context*/) {
    const int savedErrno = errno;
    WriteDump("signal", signal, info ? info->si_code : 0,
              info ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    errno = savedErrno;
    // The disposition is the default again; the signal is delivered once this handler returns,
    // so the process ends the way it would have without us.
    ::raise(signal);
}

void CrashHandler::OnFatalError() {
    WriteDump("terminate", 0, 0, 0);
    ::_exit(3);
}

void CrashHandler::WriteDump(const char* reason, int signal, int code,
                             std::uintptr_t address) noexcept {
    if (!gInstalled.load()) return;
    const std::int64_t unixMs = UnixMsNow();
    char name[kNameCapacity];
    if (!FormatDumpFileName(name, sizeof name, std::string_view(gPrefix, gPrefixLength), unixMs,
                            ::getpid())) {
        ::_exit(3);
    }
    WriteCrashDump(name, gContent, CrashReport{reason, signal, code, address, unixMs});
}

void CrashHandler::PruneOldDumps(const CrashHandlerConfig& config) {
    std::vector<std::string> names;
    std::error_code ec;
    // A listing that fails part-way prunes among the names read so far, which can only
    // delete fewer files than the full listing would.
    for (std::filesystem::directory_iterator it(config.dumpDirectory, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) names.push_back(it->path().filename().string());
    }
    // Dump names carry the sanitised name, so that is what must match.
    const std::string stem = SanitizeDumpNamePart(config.appName, kAppFallback);
    for (const auto& name : SelectDumpsToPrune(std::move(names), stem, config.keepCount)) {
        std::filesystem::remove(config.dumpDirectory / name, ec);
    }
}

std::vector<std::string> CrashHandler::SelectDumpsToPrune(std::vector<std::string> names,
                                                          std::string_view stem,
                                                          std::int32_t keepCount) {
    std::erase_if(names, [stem](const std::string& name) {
        if (name.size() <= 4 || !name.ends_with(".dmp")) return true;
        if (stem.empty()) return false;
        return !(name.size() > stem.size() && name.starts_with(stem) && name[stem.size()] == '-');
    });
    const std::size_t keep = keepCount < 0 ? 0 : static_cast<std::size_t>(keepCount);
    if (names.size() <= keep) return {};
    // Byte order: for one application and version the fixed-width time makes this age order.
    std::sort(names.begin(), names.end());
    names.resize(names.size() - keep);
    return names;
}

}  // namespace velk
