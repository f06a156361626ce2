#pragma once

#include "viewer/study/StudyLoadGuard.h"

#include <atomic>
#include <memory>

namespace velk {

// The brake of the running load: its cancel flag (shared with the tasks that honour it; each
// load gets a fresh one, so a task only ever sees its own), the load generation, and whether
// the open study's last load failed in a way that a retry from the PACS cannot mend.
struct StudyLoadControl {
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    CancelFlag cancelFlag;
    StudyLoadGuard guard;
    bool failedBeyondRetry = false;

    // Sets the running load's flag, if there is one.
    void cancelRunningLoad();
    // A fresh flag for the next load; the old one stays with the tasks holding it.
    void renewCancelFlag();
};

}  // namespace velk
