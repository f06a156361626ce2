#pragma once

#include "imaging/core/Vec3.h"

#include <optional>
#include <string>

class DcmItem;
class DcmTagKey;

namespace velk::img {

// Typed values of one dataset or sequence item; nothing when the attribute is absent, empty or
// not of that kind.

std::optional<long> IntegerOf(DcmItem& item, const DcmTagKey& tag);
// A finite decimal at position pos of a multi-valued attribute.
std::optional<double> DecimalOf(DcmItem& item, const DcmTagKey& tag, unsigned long pos = 0);
// The first value as text; empty when absent.
std::string TextOf(DcmItem& item, const DcmTagKey& tag);
// Three decimals from position first on.
std::optional<Vec3> TripleOf(DcmItem& item, const DcmTagKey& tag, unsigned long first = 0);
// The first item of a sequence, or null.
DcmItem* FirstItemOf(DcmItem& item, const DcmTagKey& sequence);

}  // namespace velk::img
