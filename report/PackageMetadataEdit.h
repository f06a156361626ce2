#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velk {

// The largest number N of any `"rIdN` in the relationships text (unsigned, wrapping), 0 for none.
std::uint32_t HighestRelationshipNumber(const std::string& relationships);

// The relationships text with the fragment before its last "</Relationships>"; nothing when the
// fragment is empty or there is no such end tag.
std::optional<std::string> InsertRelationships(const std::string& relationships,
                                               const std::string& fragment);

// The content types unchanged when a Default already covers the png extension (in any case),
// otherwise with one added before the last "</Types>"; nothing when the text is not well-formed
// XML or has no such end tag.
std::optional<std::string> EnsurePngContentType(const std::string& contentTypes);

}  // namespace velk
