#pragma once

#include <QString>

#include <optional>

namespace velk {

// Decides whether a launch link's "apiBase" may be used. Absent: refused. Empty: accepted, no
// base given. Otherwise the base reduced to scheme and authority, without a trailing "/".
// Loopback hosts may use http or https, hosts of the vendor's service domain https only; a base
// carrying user information is refused, since a link must not bring its own credentials.
std::optional<QString> NormalizeLaunchApiBase(const QString& rawApiBase);

}  // namespace velk
