#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velk {

// The window's load generation. Every step of a study load carries a ticket taken when it
// began; its result is shown only while the ticket is still current: no close, cancel or
// newer load since, and the same study open.
class StudyLoadGuard {
public:
    struct Ticket {
        std::uint64_t generation = 0;
        std::string orthancId;
        std::string studyInstanceUID;
    };

    // A new generation, and the ticket for it.
    Ticket IssueTicket(std::string orthancId, std::string studyInstanceUID);
    // A new generation without a ticket: every ticket issued so far is stale.
    void Invalidate();
    std::uint64_t Generation() const { return generation_; }

    // The ticket's generation is the current one and its ids are the open study's.
    bool IsCurrent(const Ticket& ticket, std::string_view orthancId,
                   std::string_view studyInstanceUID) const;

private:
    std::uint64_t generation_ = 0;
};

}  // namespace velk
