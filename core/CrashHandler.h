#pragma once

#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velk {

// Any value other than Full and Minimal counts as Standard.
enum class CrashDumpKind : std::int32_t { Standard = 0, Full = 1, Minimal = 2 };

struct CrashHandlerConfig {
    std::filesystem::path dumpDirectory;
    std::string appName;
    std::string appVersion;
    CrashDumpKind dumpKind = CrashDumpKind::Standard;
    std::int32_t keepCount = 0;  // negative counts as 0
};

// Writes a dump into a private per-user folder when the process dies of a fatal signal or a
// std::terminate (which is also where a pure virtual call ends). Process-wide state only: the
// write path runs in a dying process, so it allocates nothing and takes no lock.
class CrashHandler {
public:
    // Creates the folder, prunes old dumps and installs the handlers; false installs nothing.
    static bool Install(const CrashHandlerConfig& config);
    // Empty until an installation succeeded.
    static std::filesystem::path DumpDirectory();

    CrashHandler() = delete;

private:
    static void OnFatalSignal(int signal, siginfo_t* info, void* context);
    static void OnFatalError();
    static void WriteDump(const char* reason, int signal, int code,
                          std::uintptr_t address) noexcept;
    static void PruneOldDumps(const CrashHandlerConfig& config);
    static std::vector<std::string> SelectDumpsToPrune(std::vector<std::string> names,
                                                       std::string_view stem,
                                                       std::int32_t keepCount);
};

}  // namespace velk
