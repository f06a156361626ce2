/*
 * Cancelling writes through the shared flag; renewing swaps the pointer and leaves the old flag's
 * value alone.
 */
#include "viewer/study/StudyLoadControl.h"

namespace velk {

void StudyLoadControl::cancelRunningLoad() {
    if (cancelFlag) cancelFlag->exchange(true);
}

void StudyLoadControl::renewCancelFlag() {
    cancelFlag = std::make_shared<std::atomic<bool>>(false);
}

}  // namespace velk
