/*
 * Checks a manifest in three steps: the raw schema JSON is walked for keywords nothing here can
 * honour, valijson then compiles the schema, and the manifest is validated against the result. The
 * first error taken from the results becomes one line of text holding a JSON pointer and the
 * offending value. No state is kept between calls, so the schema is walked and compiled anew each
 * time.
 */
#include "storage/ManifestSchemaValidator.h"

#include <valijson/adapters/nlohmann_json_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace velk {

namespace {

using nlohmann::json;

// A string is given bare, without the quotes that dump would add; any other value is given as
// compact JSON. The replace handler keeps invalid UTF-8 from making dump throw a JSON exception in
// place of the std::invalid_argument being built.
std::string KeywordText(const json& value) {
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Walks only the positions that hold subschemas, so a property merely named "format" is fine.
void RefuseUncheckableKeywords(const json& node) {
    // Draft 7 allows true or false as a whole schema. Such a node has no keywords, so the
    // recursion ends here.
    if (!node.is_object()) return;
    if (const auto it = node.find("format"); it != node.end()) {
        throw std::invalid_argument(
            "a format checker was not provided but a format keyword for this string is "
            "present: " +
            KeywordText(*it));
    }
    for (const char* key : {"contentEncoding", "contentMediaType"}) {
        if (const auto it = node.find(key); it != node.end()) {
            throw std::invalid_argument(
                "a content checker was not provided but a contentEncoding or contentMediaType "
                "keyword for this string is present: " +
                KeywordText(*it));
        }
    }
    // "#/definitions/chunk" passes, while "other.json#/chunk" is refused. The reference is not
    // followed, so a schema that refers to itself cannot make this walk endless.
    if (const auto it = node.find("$ref"); it != node.end()) {
        if (!it->is_string() || !it->get_ref<const std::string&>().starts_with('#')) {
            throw std::invalid_argument("external schema reference '" + KeywordText(*it) +
                                        "' needs loading, but no loader callback given");
        }
    }
    // These keywords map free names to subschemas, so the walk takes the values and skips the
    // names. A "dependencies" entry may also be a list of property names, which the is_object test
    // at the top lets go.
    for (const char* key :
         {"properties", "patternProperties", "definitions", "$defs", "dependencies"}) {
        if (const auto it = node.find(key); it != node.end() && it->is_object()) {
            for (const auto& child : *it) RefuseUncheckableKeywords(child);
        }
    }
    // Here the value is itself a subschema or a list of them; "items" may be either, hence the
    // array test.
    for (const char* key :
         {"items", "additionalItems", "additionalProperties", "contains", "propertyNames", "if",
          "then", "else", "not", "allOf", "anyOf", "oneOf"}) {
        if (const auto it = node.find(key); it != node.end()) {
            if (it->is_array()) {
                for (const auto& child : *it) RefuseUncheckableKeywords(child);
            } else {
                RefuseUncheckableKeywords(*it);
            }
        }
    }
}

// One pass over the input, so the "~" of an escape just written is not escaped again: "a/b~c"
// gives "a~1b~0c".
std::string EscapePointerToken(std::string_view token) {
    std::string out;
    for (const char ch : token) {
        if (ch == '~') {
            out += "~0";
        } else if (ch == '/') {
            out += "~1";
        } else {
            out += ch;
        }
    }
    return out;
}

// Turns valijson's context ("<root>", "[chunks]", "[0]", ...) into a JSON pointer and finds the
// offending value by walking the manifest along it.
std::string ViolationText(const json& manifest, const valijson::ValidationResults::Error& error) {
    std::string pointer;
    const json* value = &manifest;
    // Entry 0 stands for the root and adds nothing: "<root>", "[chunks]", "[0]" gives "/chunks/0".
    // A violation at the root leaves the pointer empty, which is how JSON Pointer names the whole
    // document.
    for (std::size_t i = 1; i < error.context.size(); ++i) {
        const std::string& part = error.context[i];
        const std::string token = part.size() >= 2 && part.front() == '[' && part.back() == ']'
                                      ? part.substr(1, part.size() - 2)
                                      : part;
        pointer += "/" + EscapePointerToken(token);
        // Once a step has led nowhere the pointer still grows to its full length, but the value
        // stays unknown and is shown as "null".
        if (value == nullptr) continue;
        if (value->is_array()) {
            std::size_t index = 0;
            // Only digits reach stoull, which throws on other text, and the index is compared with
            // the size because operator[] on a const array does not check it.
            const bool digits =
                !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
            if (digits) index = std::stoull(token);
            value = digits && index < value->size() ? &(*value)[index] : nullptr;
        } else if (value->is_object()) {
            const auto it = value->find(token);
            value = it != value->end() ? &*it : nullptr;
        } else {
            value = nullptr;
        }
    }
    const std::string shown =
        value ? value->dump(-1, ' ', false, json::error_handler_t::replace) : "null";
    return "At " + pointer + " of " + shown + " - " + error.description + "\n";
}

}  // namespace

void ManifestSchemaValidator::Validate(const json& schema, const json& manifest) {
    // Runs over the whole schema before the manifest is looked at, so an unsupported keyword is
    // refused even in a branch this manifest would not reach.
    RefuseUncheckableKeywords(schema);
    valijson::Schema parsed;
    try {
        valijson::SchemaParser parser(valijson::SchemaParser::kDraft7);
        valijson::adapters::NlohmannJsonAdapter schemaAdapter(schema);
        parser.populateSchema(schemaAdapter, parsed);
    } catch (const std::invalid_argument&) {
        // std::invalid_argument is itself a std::logic_error, so it must be caught first to pass
        // through unchanged. The two handlers below turn the other standard errors into the one
        // type callers are told to expect.
        throw;
    } catch (const std::runtime_error& e) {
        throw std::invalid_argument(e.what());
    } catch (const std::logic_error& e) {
        throw std::invalid_argument(e.what());
    }
    valijson::Validator validator;
    valijson::ValidationResults results;
    valijson::adapters::NlohmannJsonAdapter manifestAdapter(manifest);
    if (!validator.validate(parsed, manifestAdapter, &results)) {
        valijson::ValidationResults::Error first;
        results.popError(first);
        throw std::invalid_argument(ViolationText(manifest, first));
    }
}

}  // namespace velk
