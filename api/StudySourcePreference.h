#pragma once

namespace velk {

// Held as an int by the client and the settings; scoped so that LocalNode does not clash with
// the node record.
enum class StudySourcePreference : int {
    Automatic = 0,  // Local Node first, cloud fallback
    Cloud = 1,
    LocalNode = 2,  // Local Node only, no fallback
};

}  // namespace velk
