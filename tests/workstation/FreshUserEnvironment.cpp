// Before main, and so before the QApplication: the window tests get a home, XDG folders and a
// temporary directory of their own, so that settings, profiles, caches and session folders
// start empty and no other run sees them. Removed at exit.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

class FreshUserEnvironment {
public:
    FreshUserEnvironment() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/velk-window-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", "home"},          {"XDG_CONFIG_HOME", "config"},  {"XDG_CACHE_HOME", "cache"},
            {"XDG_DATA_HOME", "data"}, {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},
        };
        for (const auto& [variable, name] : folders) {
            const std::filesystem::path folder = root_ / name;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            ::setenv(variable, folder.c_str(), 1);
        }
    }
    ~FreshUserEnvironment() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FreshUserEnvironment(const FreshUserEnvironment&) = delete;
    FreshUserEnvironment& operator=(const FreshUserEnvironment&) = delete;

private:
    std::filesystem::path root_;
};

const FreshUserEnvironment g_freshUserEnvironment;

}  // namespace
