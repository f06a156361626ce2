/*
 * Spots stale results by comparing a ticket's number and ids with the present ones.
 */
#include "viewer/study/StudyLoadGuard.h"

#include <utility>

namespace velk {

StudyLoadGuard::Ticket StudyLoadGuard::IssueTicket(std::string orthancId,
                                                   std::string studyInstanceUID) {
    // Must come before the ticket is built: from generation 4 the ticket carries 5, and tickets
    // carrying 4 no longer match.
    Invalidate();
    return {generation_, std::move(orthancId), std::move(studyInstanceUID)};
}

void StudyLoadGuard::Invalidate() {
    ++generation_;
}

bool StudyLoadGuard::IsCurrent(const Ticket& ticket, std::string_view orthancId,
                               std::string_view studyInstanceUID) const {
    return ticket.generation == generation_ && ticket.orthancId == orthancId &&
           ticket.studyInstanceUID == studyInstanceUID;
}

}  // namespace velk
