/*
 * Turns a manifest file into a VolumeManifest in fixed stages: a bounded read, the JSON parse,
 * schema validation, then typed field reading with geometry checks. The field readers check types,
 * ranges and counts again after the schema has passed, so a loose schema does not let a wrapped
 * number or a short array through. The failures detected here go through Refuse, so a caller meets
 * the same exception type and code whichever stage failed. Checks that relate chunks to each other
 * or to the files are left to IntegrityChecker.
 */
#include "storage/ManifestParser.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/Logger.h"
#include "storage/LoadError.h"
#include "storage/ManifestSchemaValidator.h"
#include "storage/ReadOnlyFile.h"
#include "storage/VELKError.h"

namespace velk {

namespace {

using nlohmann::json;

// Uses one stage and code for each failed step, so only the message tells them apart. The index is
// -1 even when the bad field sits inside a chunk entry.
[[noreturn]] void Refuse(std::string message) {
    throw VELKError(VolumeCacheStage::Manifest, LoadErrorCode::ManifestUnavailable,
                    std::move(message), -1);
}

[[noreturn]] void RefuseField(const std::string& reason) {
    Refuse("Failed to deserialize manifest fields: " + reason);
}

std::string ReadManifestText(const std::filesystem::path& path) {
    std::optional<ReadOnlyFile> file = ReadOnlyFile::Open(path);
    if (!file) Refuse("Cannot open manifest: " + path.string());
    // Reads one byte past the limit so an oversized file is told apart without reading it all.
    std::string text(ManifestParser::kMaxManifestBytes + 1, '\0');
    const std::optional<std::size_t> read = file->Read(text.data(), text.size());
    if (!read) Refuse("Cannot open manifest: " + path.string());
    // Trims the buffer to the bytes read. Without this its size would stay one above the limit and
    // the next test would refuse every file.
    text.resize(*read);
    if (text.size() > ManifestParser::kMaxManifestBytes) {
        Refuse("Manifest file exceeds " + std::to_string(ManifestParser::kMaxManifestBytes) +
               " bytes: " + path.string());
    }
    return text;
}

// The library's typed access wraps out-of-range and fractional numbers silently; these are
// refused instead so a length or index is never read as a different value.
template <typename T>
T ToInteger(const json& value, const char* key) {
    // A float is refused even when its value is whole, such as 3.0.
    if (value.is_number_float()) RefuseField(std::string("\"") + key + "\" must be an integer");
    if (!value.is_number()) return value.get<T>();  // the library's type error
    // The library parses integers without a minus sign as unsigned, so ordinary lengths and
    // indexes take this branch.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(v);
        }
    } else {
        const auto v = value.get<std::int64_t>();
        // For a 32-bit T, -5 fits and -2147483649 does not. For an unsigned T the is_signed test
        // refuses a negative value before its limits are compared.
        const bool fits = v < 0 ? std::numeric_limits<T>::is_signed &&
                                      v >= static_cast<std::int64_t>(std::numeric_limits<T>::min())
                                : static_cast<std::uint64_t>(v) <=
                                      static_cast<std::uint64_t>(std::numeric_limits<T>::max());
        if (fits) return static_cast<T>(v);
    }
    RefuseField(std::string("\"") + key + "\" is out of range: " + value.dump());
}

// Returns the first N values. A longer array is accepted and its surplus dropped, while a shorter
// one is refused, so the result is never partly filled. A missing key makes at throw the library's
// exception, which Parse turns into a refusal.
template <typename T, std::size_t N, typename Convert>
std::array<T, N> ReadArray(const json& root, const char* key, Convert convert) {
    const json& values = root.at(key);
    if (!values.is_array()) RefuseField(std::string("\"") + key + "\" must be an array");
    if (values.size() < N) {
        RefuseField(std::string("\"") + key + "\" must hold at least " + std::to_string(N) +
                    " values");
    }
    std::array<T, N> out{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const T converted = convert(values[i]);  // extra values must still convert
        if (i < N) out[i] = converted;
    }
    return out;
}

// An explicit null counts as absent, just like a missing key.
bool IsPresent(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && !it->is_null();
}

std::optional<std::uint64_t> OptionalLength(const json& object, const char* key) {
    if (!IsPresent(object, key)) return std::nullopt;
    return ToInteger<std::uint64_t>(object.at(key), key);
}

// Required keys are read with at, which throws when one is missing; sha256 and compression keep
// their ChunkEntry defaults when absent or null. Whether the slices and lengths make sense
// together is tested later by IntegrityChecker.
ChunkEntry ReadChunk(const json& chunk) {
    ChunkEntry entry;
    entry.index = ToInteger<std::int32_t>(chunk.at("index"), "index");
    entry.startSlice = ToInteger<std::int32_t>(chunk.at("startSlice"), "startSlice");
    entry.endSlice = ToInteger<std::int32_t>(chunk.at("endSlice"), "endSlice");
    entry.compressedByteLength =
        ToInteger<std::uint64_t>(chunk.at("compressedByteLength"), "compressedByteLength");
    entry.uncompressedByteLength =
        ToInteger<std::uint64_t>(chunk.at("uncompressedByteLength"), "uncompressedByteLength");
    if (IsPresent(chunk, "sha256")) entry.sha256 = chunk.at("sha256").get<std::string>();
    if (IsPresent(chunk, "compression")) {
        entry.compression = chunk.at("compression").get<std::string>();
    }
    return entry;
}

// Geometry that no volume can have; the schema file is the caller's, so it is not relied on.
void RefuseImpossibleGeometry(const VolumeManifest& manifest) {
    if (manifest.dtype != "int16" && manifest.dtype != "float32") {
        RefuseField("unsupported \"dtype\": " + manifest.dtype);
    }
    for (const double s : manifest.spacing) {
        if (!std::isfinite(s) || !(s > 0.0)) {
            RefuseField("\"spacing\" values must be finite and greater than 0");
        }
    }
    // Takes the cross product of the first two triples, the x and y axes; the last three of the
    // nine values are not examined.
    const auto& d = manifest.direction;
    const double cx = d[1] * d[5] - d[2] * d[4];
    const double cy = d[2] * d[3] - d[0] * d[5];
    const double cz = d[0] * d[4] - d[1] * d[3];
    const double nx = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double ny = std::sqrt(d[3] * d[3] + d[4] * d[4] + d[5] * d[5]);
    const double cross = std::sqrt(cx * cx + cy * cy + cz * cz);
    // The cross product's length is nx * ny * sin(angle), so scaling the limit by nx * ny makes
    // the test depend on the angle and not on the axes' lengths. Axes (1,0,0) and (0,1,0) give 1
    // and pass; (1,0,0) and (2,0,0) give 0 and are refused.
    const bool usable = std::isfinite(nx) && std::isfinite(ny) && nx > 0.0 && ny > 0.0 &&
                        std::isfinite(cross) && cross > 1e-6 * nx * ny;
    if (!usable) RefuseField("\"direction\" x and y axes must be non-zero and not parallel");
}

VolumeManifest ReadFields(const json& root) {
    VolumeManifest manifest;
    manifest.version = root.at("version").get<std::string>();
    manifest.studyInstanceUID = root.at("studyInstanceUID").get<std::string>();
    manifest.dtype = root.at("dtype").get<std::string>();
    manifest.dimensions = ReadArray<std::int32_t, 3>(
        root, "dimensions", [](const json& v) { return ToInteger<std::int32_t>(v, "dimensions"); });
    const auto toDouble = [](const json& v) { return v.get<double>(); };
    manifest.spacing = ReadArray<double, 3>(root, "spacing", toDouble);
    manifest.origin = ReadArray<double, 3>(root, "origin", toDouble);
    manifest.direction = ReadArray<double, 9>(root, "direction", toDouble);
    const json& chunks = root.at("chunks");
    if (!chunks.is_array()) RefuseField("\"chunks\" must be an array");
    manifest.chunks.reserve(chunks.size());
    for (const json& chunk : chunks) manifest.chunks.push_back(ReadChunk(chunk));
    manifest.totalCompressedByteLength = OptionalLength(root, "totalCompressedByteLength");
    manifest.totalUncompressedByteLength = OptionalLength(root, "totalUncompressedByteLength");
    // Dimensions get no sign check here; IntegrityChecker::Validate refuses values of 0 or less.
    RefuseImpossibleGeometry(manifest);
    return manifest;
}

}  // namespace

VolumeManifest ManifestParser::Parse(const std::filesystem::path& manifestPath,
                                     const std::filesystem::path& schemaPath) {
    json root;
    {
        // The inner scope frees the manifest text before the schema is loaded, since only the
        // parsed tree is needed from then on.
        const std::string text = ReadManifestText(manifestPath);
        try {
            // The arguments after the text mean no callback, exceptions on and comments not
            // skipped, so a syntax error arrives as a json::exception.
            root = json::parse(text, nullptr, true, false);
        } catch (const json::exception& e) {
            Refuse(std::string("manifest.json is not valid JSON: ") + e.what());
        }
    }
    json schema;
    {
        std::ifstream in(schemaPath, std::ios::binary);
        if (!in.is_open()) Refuse("Cannot open schema: " + schemaPath.string());
        try {
            schema = json::parse(in, nullptr, true, false);
        } catch (const json::exception& e) {
            Refuse(std::string("Schema file is not valid JSON: ") + e.what());
        }
    }
    // The invalid_argument handler must stay first: it derives from std::exception, so in the
    // other order it would never run and its message would be lost.
    try {
        ManifestSchemaValidator::Validate(schema, root);
    } catch (const std::invalid_argument& e) {
        Refuse(std::string("Schema validation failed: ") + e.what());
    } catch (const std::exception& e) {
        Refuse(std::string("Schema validation error: ") + e.what());
    }
    VolumeManifest manifest;
    // Only the library's own exceptions, such as a missing key or a wrong type, are rewrapped
    // here; a refusal already thrown by the field readers passes through with its text unchanged.
    try {
        manifest = ReadFields(root);
    } catch (const json::exception& e) {
        RefuseField(e.what());
    }
    LogFields fields;
    AddLogField(fields, "version", manifest.version);
    AddLogField(fields, "studyInstanceUID", manifest.studyInstanceUID);
    AddLogField(fields, "dtype", manifest.dtype);
    AddLogField(fields, "chunks", std::to_string(manifest.chunks.size()));
    Logger::Instance().Info("ManifestParser", "Manifest parsed successfully", std::move(fields));
    return manifest;
}

}  // namespace velk
