/*
 * Checks how ManifestParser::Parse turns a manifest file and a schema file into a VolumeManifest,
 * and how it refuses bad input. Most tests start from one good JSON document, change a part of it,
 * write it beside a schema and parse the pair. The order of steps matters to the expected texts:
 * the manifest is opened and parsed first, then the schema is loaded and applied, and last the
 * fields are converted. Tests of the conversion step therefore use the empty schema "{}", which
 * accepts any JSON. Refusals arrive as VELKError and are compared by text, in full or by prefix.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "VolumeCacheFixture.h"
#include "storage/ManifestParser.h"
#include "storage/VELKError.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/VolumeCacheWriter.h"

namespace velk {
namespace {

using nlohmann::json;

// A 4 x 3 x 2 int16 volume, so a slice is 4 * 3 * 2 = 24 bytes, and the compressed lengths 10 + 11
// give the total of 21. The chunks are listed as 1 then 0 to show that the order is kept. Some
// optional fields are null and the second chunk has no compression at all, to cover both ways of
// leaving a value out.
json GoodManifest() {
    return json::parse(R"({
      "version": "volume-cache-manifest.v1", "studyInstanceUID": "1.2.3", "dtype": "int16",
      "dimensions": [4, 3, 2], "spacing": [0.5, 0.5, 1.0], "origin": [1, 2, 3],
      "direction": [1, 0, 0, 0, 1, 0, 0, 0, 1],
      "chunks": [
        {"index": 1, "startSlice": 1, "endSlice": 1, "compressedByteLength": 10,
         "uncompressedByteLength": 24, "sha256": null, "compression": null},
        {"index": 0, "startSlice": 0, "endSlice": 0, "compressedByteLength": 11,
         "uncompressedByteLength": 24, "sha256": "ABCD"}
      ],
      "totalCompressedByteLength": 21, "totalUncompressedByteLength": null
    })");
}

// Holds the two input files for one parse. dir has to be declared first, because the default
// values of manifest and schema are built from it and members are initialized in order of
// declaration.
struct ParseFixture {
    test::TempDir dir;
    std::filesystem::path manifest = dir / "manifest.json";
    std::filesystem::path schema = dir / "schema.json";
    ParseFixture(const std::string& manifestText, const std::string& schemaText) {
        test::WriteFileText(manifest, manifestText);
        test::WriteFileText(schema, schemaText);
    }
};

// Returns the text of the refusal for the caller to compare. Stage 2, code 12 and chunk index -1
// are the same for each refusal, even one caused by a single chunk, so they are checked here once.
// An exception of another type is not caught and fails the test.
std::string Refusal(const std::filesystem::path& manifest, const std::filesystem::path& schema) {
    try {
        ManifestParser::Parse(manifest, schema);
    } catch (const VELKError& e) {
        EXPECT_EQ(e.stage, 2u);
        EXPECT_EQ(e.code, 12u);
        EXPECT_EQ(e.chunkIndex, -1);
        return e.what();
    }
    ADD_FAILURE() << "parse succeeded";
    // The empty text makes the caller's comparison fail as well, after the failure has been
    // recorded.
    return {};
}

std::string OfficialSchema() {
    return test::ReadFileText(test::ManifestSchemaPath());
}

TEST(ManifestParserTest, ReadsFieldsKeepsChunkOrderAndTreatsNullAsAbsent) {
    test::CapturedLog::Instance().Clear();
    ParseFixture f(GoodManifest().dump(), OfficialSchema());
    const VolumeManifest m = ManifestParser::Parse(f.manifest, f.schema);
    EXPECT_EQ(m.version, "volume-cache-manifest.v1");
    EXPECT_EQ(m.studyInstanceUID, "1.2.3");
    EXPECT_EQ(m.dimensions, (std::array<std::int32_t, 3>{4, 3, 2}));
    EXPECT_EQ(m.origin, (std::array<double, 3>{1, 2, 3}));
    ASSERT_EQ(m.chunks.size(), 2u);
    // List order is kept as written, so position 0 holds index 1.
    EXPECT_EQ(m.chunks[0].index, 1);
    EXPECT_FALSE(m.chunks[0].sha256.has_value());
    // A null compression takes the default "gzip", whereas a null digest or total stays without a
    // value.
    EXPECT_EQ(m.chunks[0].compression, "gzip");
    EXPECT_EQ(m.chunks[1].index, 0);
    // Four characters are no SHA-256, yet the parser passes them on unchanged; the form of a
    // digest is judged later, by IntegrityChecker.
    EXPECT_EQ(m.chunks[1].sha256, "ABCD");
    EXPECT_EQ(m.totalCompressedByteLength, 21u);
    EXPECT_FALSE(m.totalUncompressedByteLength.has_value());
    const auto lines = test::CapturedLog::Instance().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["component"], "ManifestParser");
    EXPECT_EQ(lines[0]["message"], "Manifest parsed successfully");
    // Numbers are logged as strings, so the chunk count is "2". The order of the keys does not
    // matter in this comparison.
    EXPECT_EQ(lines[0]["meta"], (json{{"chunks", "2"},
                                      {"dtype", "int16"},
                                      {"studyInstanceUID", "1.2.3"},
                                      {"version", "volume-cache-manifest.v1"}}));
}

TEST(ManifestParserTest, LongerArraysUseTheirFirstValuesWhenTheSchemaAllowsThem) {
    json manifest = GoodManifest();
    // The fourth value is dropped, as only the first three are used.
    manifest["dimensions"] = {4, 3, 2, 9};
    manifest["direction"] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 7, 7, 7};
    ParseFixture f(manifest.dump(), "{}");
    const VolumeManifest m = ManifestParser::Parse(f.manifest, f.schema);
    EXPECT_EQ(m.dimensions, (std::array<std::int32_t, 3>{4, 3, 2}));
    EXPECT_EQ(m.direction[8], 1.0);
    // The text lands at position 12, beyond the nine values used, and still causes a refusal:
    // extra elements must convert to numbers even though they are then ignored.
    manifest["direction"].push_back("x");
    test::WriteFileText(f.manifest, manifest.dump());
    EXPECT_TRUE(
        Refusal(f.manifest, f.schema).starts_with("Failed to deserialize manifest fields: "));
}

TEST(ManifestParserTest, ManifestIsReadBeforeTheSchema) {
    test::TempDir dir;
    test::WriteFileText(dir / "manifest.json", "{not json");
    // The schema is missing as well, so the complaint about the manifest proves which file is
    // handled first.
    EXPECT_TRUE(Refusal(dir / "manifest.json", dir / "absent.json")
                    .starts_with("manifest.json is not valid JSON: [json.exception.parse_error"));
    EXPECT_EQ(Refusal(dir / "absent-manifest.json", dir / "absent.json"),
              "Cannot open manifest: " + (dir / "absent-manifest.json").string());
    // With a valid manifest in place, the parser gets as far as opening the schema.
    test::WriteFileText(dir / "manifest.json", GoodManifest().dump());
    EXPECT_EQ(Refusal(dir / "manifest.json", dir / "absent.json"),
              "Cannot open schema: " + (dir / "absent.json").string());
}

// Refusals by the schema file and its usability: the text starts with the given prefix.
TEST(ManifestParserTest, SchemaRefusalsTable) {
    const std::string official = OfficialSchema();
    json noEndSlice = GoodManifest();
    // Each variant breaks one rule of the official schema. For the missing key the message points
    // at /chunks/0, the object that lacks it, as an absent key has no location of its own.
    noEndSlice["chunks"][0].erase("endSlice");
    json stringDims = GoodManifest();
    stringDims["dimensions"][1] = "3";
    json fourDims = GoodManifest();
    fourDims["dimensions"] = {1, 2, 3, 4};
    json negativeLength = GoodManifest();
    negativeLength["chunks"][1]["compressedByteLength"] = -1;
    // Only a prefix is compared, because the rest of the text is the wording of the JSON and
    // schema libraries. The first four cases have a good manifest and an unusable schema; the
    // others have the official schema and a bad manifest. For the root the JSON pointer is empty,
    // hence the two spaces in "At  of".
    const struct {
        const char* name;
        std::string manifest;
        std::string schema;
        std::string expectedPrefix;
    } cases[] = {
        {"schema not JSON", GoodManifest().dump(), "{\"type\": \"object\" // no comments\n}",
         "Schema file is not valid JSON: [json.exception.parse_error"},
        {"format keyword", GoodManifest().dump(),
         R"({"properties": {"version": {"type": "string", "format": "date-time"}}})",
         "Schema validation failed: a format checker was not provided but a format keyword for "
         "this string is present: date-time"},
        {"content keyword", GoodManifest().dump(), R"({"items": [{"contentEncoding": "base64"}]})",
         "Schema validation failed: a content checker was not provided"},
        {"external reference", GoodManifest().dump(),
         R"({"properties": {"dtype": {"$ref": "other.json#/x"}}})",
         "Schema validation failed: external schema reference 'other.json#/x'"},
        {"missing chunk key", noEndSlice.dump(), official,
         "Schema validation failed: At /chunks/0 of "},
        {"string dimension", stringDims.dump(), official,
         "Schema validation failed: At /dimensions/1 of \"3\" - "},
        {"four dimensions", fourDims.dump(), official,
         "Schema validation failed: At /dimensions of [1,2,3,4] - "},
        {"negative length", negativeLength.dump(), official,
         "Schema validation failed: At /chunks/1/compressedByteLength of -1 - "},
        {"root not object", "[1]", official, "Schema validation failed: At  of [1] - "},
    };
    for (const auto& c : cases) {
        ParseFixture f(c.manifest, c.schema);
        const std::string message = Refusal(f.manifest, f.schema);
        EXPECT_TRUE(message.starts_with(c.expectedPrefix)) << c.name << ": " << message;
        // A manifest that breaks the schema keeps the validator's line ending, while the errors
        // about the schema itself are not held to that.
        if (message.starts_with("Schema validation failed: At")) {
            EXPECT_TRUE(message.ends_with("\n")) << c.name;
        }
    }
}

// Values that a permissive schema lets through but no volume can have: refused, never read
// as something else.
TEST(ManifestParserTest, FieldRefusalsTable) {
    // Returns the good manifest with the value at one JSON pointer replaced. Removing a key can't
    // be expressed this way, so that variant is built separately below.
    const auto with = [](const char* pointer, json value) {
        json m = GoodManifest();
        m[json::json_pointer(pointer)] = std::move(value);
        return m.dump();
    };
    json noEndSlice = GoodManifest();
    noEndSlice["chunks"][0].erase("endSlice");
    json shortSpacing = GoodManifest();
    shortSpacing["spacing"] = {1.0, 1.0};
    const std::string prefix = "Failed to deserialize manifest fields: ";
    // The integers lie just outside what their fields can hold: 2147483648 is one above the 32-bit
    // maximum and -2147483649 one below the minimum. 4294967303 is 2^32 + 7, which would turn into
    // a plausible index 7 if it were cut to 32 bits. In the last direction case the y axis (-2,
    // -2, 0) is -2 times the x axis (1, 1, 0), so the two are parallel without being equal.
    const struct {
        std::string manifest;
        std::string expected;
    } cases[] = {
        {noEndSlice.dump(), prefix + "[json.exception.out_of_range.403] key 'endSlice' not found"},
        {with("/version", 1),
         prefix + "[json.exception.type_error.302] type must be string, but is number"},
        {with("/chunks/0/compressedByteLength", -5),
         prefix + "\"compressedByteLength\" is out of range: -5"},
        {with("/chunks/0/uncompressedByteLength", -1),
         prefix + "\"uncompressedByteLength\" is out of range: -1"},
        {with("/chunks/0/index", 4294967303LL), prefix + "\"index\" is out of range: 4294967303"},
        {with("/chunks/0/startSlice", -2147483649LL),
         prefix + "\"startSlice\" is out of range: -2147483649"},
        {with("/dimensions/2", 2147483648LL),
         prefix + "\"dimensions\" is out of range: 2147483648"},
        {with("/chunks/0/endSlice", 1.5), prefix + "\"endSlice\" must be an integer"},
        {with("/totalUncompressedByteLength", -48),
         prefix + "\"totalUncompressedByteLength\" is out of range: -48"},
        {with("/chunks", json::object()), prefix + "\"chunks\" must be an array"},
        {shortSpacing.dump(), prefix + "\"spacing\" must hold at least 3 values"},
        {with("/dtype", "uint8"), prefix + "unsupported \"dtype\": uint8"},
        {with("/dtype", "INT16"), prefix + "unsupported \"dtype\": INT16"},
        {with("/spacing/1", 0), prefix + "\"spacing\" values must be finite and greater than 0"},
        {with("/spacing/2", -0.3), prefix + "\"spacing\" values must be finite and greater than 0"},
        {with("/direction", json{0, 0, 0, 0, 1, 0, 0, 0, 1}),
         prefix + "\"direction\" x and y axes must be non-zero and not parallel"},
        {with("/direction", json{1, 0, 0, 0, 0, 0, 0, 0, 1}),
         prefix + "\"direction\" x and y axes must be non-zero and not parallel"},
        {with("/direction", json{1, 1, 0, -2, -2, 0, 0, 0, 1}),
         prefix + "\"direction\" x and y axes must be non-zero and not parallel"},
    };
    for (const auto& c : cases) {
        // The empty schema lets each value through, so the refusal must come from the parser's own
        // field checks.
        ParseFixture f(c.manifest, "{}");
        EXPECT_EQ(Refusal(f.manifest, f.schema), c.expected);
    }
}

TEST(ManifestParserTest, ManifestOverFourMebibytesIsRefusedUnread) {
    const std::string body = GoodManifest().dump();
    // Trailing spaces are valid JSON, so the padding changes the size to exactly 4194304 bytes and
    // leaves the content as it was.
    ParseFixture f(body + std::string(ManifestParser::kMaxManifestBytes - body.size(), ' '),
                   OfficialSchema());
    EXPECT_NO_THROW(ManifestParser::Parse(f.manifest, f.schema));  // exactly the limit
    // Here the padding alone fills the limit, so the file is too long by the size of the body.
    test::WriteFileText(f.manifest, body + std::string(ManifestParser::kMaxManifestBytes, ' '));
    EXPECT_EQ(Refusal(f.manifest, f.schema),
              "Manifest file exceeds 4194304 bytes: " + f.manifest.string());
}

TEST(ManifestParserTest, EmptyChunkListAndOtherVersionsParse) {
    json m = GoodManifest();
    // Parsing succeeds without chunks; it is IntegrityChecker that refuses them, with "Volume has
    // no chunks". The altered version likewise parses, though IsSupportedManifestVersion returns
    // false for it.
    m["chunks"] = json::array();
    m["version"] = "Volume-cache-manifest.v1";
    ParseFixture f(m.dump(), OfficialSchema());
    const VolumeManifest parsed = ManifestParser::Parse(f.manifest, f.schema);
    EXPECT_TRUE(parsed.chunks.empty());
    EXPECT_EQ(parsed.version, "Volume-cache-manifest.v1");
}

TEST(ManifestParserTest, PhantomManifestSatisfiesTheSchema) {
    test::TempDir dir;
    phantom::VolumeCacheSpec spec;
    // A second sample type, so that the writer and the schema are also held together for something
    // other than int16.
    spec.dtype = "float32";
    phantom::WriteVolumeCache(dir.path(), spec);
    EXPECT_NO_THROW(ManifestParser::Parse(dir / "manifest.json", test::ManifestSchemaPath()));
}

TEST(VolumeManifestTest, SupportedVersionsAndChunkFileNames) {
    EXPECT_TRUE(IsSupportedManifestVersion("volume-cache-manifest.v1"));
    // The match is exact: a trailing space, a capital letter, another number or a missing one is
    // enough to fail.
    for (const char* v : {"", "volume-cache-manifest.v1 ", "Volume-cache-manifest.v1",
                          "volume-cache-manifest.v2", "volume-cache-manifest.v"}) {
        EXPECT_FALSE(IsSupportedManifestVersion(v)) << v;
    }
    ChunkEntry chunk;
    // The file name follows the chunk's index field, written without padding: 7 and 12 keep one
    // and two digits.
    chunk.index = 7;
    EXPECT_EQ(ChunkFileName(chunk), "chunk-7.bin.gz");
    chunk.index = 12;
    EXPECT_EQ(ChunkFileName(chunk), "chunk-12.bin.gz");
}

}  // namespace
}  // namespace velk
