#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velk {

// Inserts the fragment at the end of the body of a WordprocessingML main document part, before
// the body's own final w:sectPr when it has one, and declares on the root element any of the w,
// wp and r prefixes the fragment relies on that the document does not declare. Nothing when the
// fragment is empty, the text is not well-formed UTF-8 XML, there is no w:body under the root, or
// one of those prefixes is bound to another namespace. The rest of the text is kept byte for byte.
std::optional<std::string> InsertBeforeBodyEnd(const std::string& document,
                                               const std::string& fragment);

// The largest numeric wp:docPr id of the document, 0 when there is none or it cannot be parsed.
std::uint32_t HighestDrawingId(const std::string& document);

}  // namespace velk
