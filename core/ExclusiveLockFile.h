#pragma once

#include <filesystem>

namespace velk {

// One non-blocking attempt at an exclusive flock on a lock file, held until destruction.
// flock belongs to the open file description, so two opens in one process exclude each other
// just as two processes do, and the lock dies with the process.
class ExclusiveLockFile {
public:
    enum class Open { CreateIfMissing, ExistingOnly };
    enum class State { Held, Busy, Missing, Failed };

    ExclusiveLockFile(const std::filesystem::path& path, Open open);
    ~ExclusiveLockFile();
    ExclusiveLockFile(ExclusiveLockFile&& other) noexcept;
    ExclusiveLockFile& operator=(ExclusiveLockFile&&) = delete;
    ExclusiveLockFile(const ExclusiveLockFile&) = delete;
    ExclusiveLockFile& operator=(const ExclusiveLockFile&) = delete;

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // The errno of a Failed attempt.
    int error() const { return error_; }

private:
    int fd_ = -1;
    State state_ = State::Failed;
    int error_ = 0;
};

}  // namespace velk
