#pragma once

#include <cstdint>
#include <filesystem>

#include "storage/VolumeManifest.h"

namespace velk {

// Reads manifest.json, validates it against the schema file and returns its fields. Every
// refusal is a VELKError {Manifest, ManifestUnavailable, text, -1}.
class ManifestParser {
public:
    // A manifest is a few kilobytes; anything far larger is not one of ours.
    static constexpr std::uint64_t kMaxManifestBytes = 4u * 1024u * 1024u;

    static VolumeManifest Parse(const std::filesystem::path& manifestPath,
                                const std::filesystem::path& schemaPath);
};

}  // namespace velk
