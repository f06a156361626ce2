/*
 * Checks the two means of dropping an outdated study load. StudyLoadGuard numbers its tickets, so
 * a late result can be recognised as stale; StudyLoadControl holds a cancel flag that the running
 * task shares.
 */
#include "viewer/study/StudyLoadControl.h"
#include "viewer/study/StudyLoadGuard.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(StudyLoadGuard, TicketsCountFromOneAndEveryInvalidationMakesThemStale) {
    StudyLoadGuard guard;
    EXPECT_EQ(guard.Generation(), 0u);
    const StudyLoadGuard::Ticket first = guard.IssueTicket("orthanc-a", "1.2.3");
    EXPECT_EQ(first.generation, 1u);
    EXPECT_EQ(first.orthancId, "orthanc-a");
    EXPECT_EQ(first.studyInstanceUID, "1.2.3");
    EXPECT_TRUE(guard.IsCurrent(first, "orthanc-a", "1.2.3"));
    guard.Invalidate();
    EXPECT_FALSE(guard.IsCurrent(first, "orthanc-a", "1.2.3"));
    // Invalidate also advances the counter: the first ticket took 1, the invalidation 2, so this
    // one gets 3.
    EXPECT_EQ(guard.IssueTicket("orthanc-a", "1.2.3").generation, 3u);
}

TEST(StudyLoadGuard, ATicketIsCurrentOnlyForTheSameStudyByExactBytes) {
    StudyLoadGuard guard;
    const StudyLoadGuard::Ticket ticket = guard.IssueTicket("Orthanc-A", "1.2.3");
    struct Case {
        const char* orthancId;
        const char* uid;
        bool current;
    };
    // Both identifiers must match exactly; a change of case, a trailing space or an empty string
    // is enough to reject the ticket.
    const Case cases[] = {
        {"Orthanc-A", "1.2.3", true}, {"orthanc-a", "1.2.3", false}, {"Orthanc-A", "1.2.3 ", false},
        {"", "1.2.3", false},         {"Orthanc-A", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guard.IsCurrent(ticket, c.orthancId, c.uid), c.current)
            << c.orthancId << " / " << c.uid;
    }
}

TEST(StudyLoadControl, ARenewedFlagLeavesTheOldOneWithItsTask) {
    StudyLoadControl control;
    control.cancelRunningLoad();  // no load yet: nothing to set
    control.renewCancelFlag();
    // This copy plays the part of a running task that keeps its flag after the control has moved
    // on.
    const StudyLoadControl::CancelFlag running = control.cancelFlag;
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->load());
    control.cancelRunningLoad();
    // Renewal makes a new flag object. Clearing the old one in place would withdraw the
    // cancellation before its task had seen it.
    control.renewCancelFlag();
    EXPECT_TRUE(running->load());
    EXPECT_FALSE(control.cancelFlag->load());
    EXPECT_NE(control.cancelFlag, running);
}

}  // namespace
}  // namespace velk
