#pragma once

#include <nlohmann/json.hpp>

namespace velk {

// Validates a manifest against a draft-7 JSON Schema that must be self-contained: no format or
// content keywords (there are no checkers for them) and no "$ref" outside the document.
// Throws std::invalid_argument when the schema is unusable or at the first violation, whose
// text is "At <pointer> of <value> - <reason>\n". This is the one file that uses valijson.
class ManifestSchemaValidator {
public:
    static void Validate(const nlohmann::json& schema, const nlohmann::json& manifest);
};

}  // namespace velk
