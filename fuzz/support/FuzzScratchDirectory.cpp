/*
 * Gives fuzz targets one temporary folder per process. The first call of Path() makes it, and a
 * static object removes it at normal exit; WriteFile and Empty go through Path(), so they need no
 * set-up call. Files stay from one input to the next until they are replaced or Empty clears their
 * folder.
 */
#include "FuzzScratchDirectory.h"

#include <cstdlib>  // mkdtemp
#include <fstream>
#include <string>

#include "FuzzExpect.h"

namespace velk::fuzz {
namespace {

std::filesystem::path ScratchParent() {
    // An empty TMPDIR counts as unset.
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

struct OwnedDirectory {
    std::filesystem::path path;
    OwnedDirectory() {
        std::string pattern = (ScratchParent() / "velk-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) FuzzFail("cannot create the scratch folder");
        // Taken only now, because mkdtemp has written the chosen name over the X's.
        path = pattern;
    }
    ~OwnedDirectory() {
        // With an error code remove_all reports failures there instead of throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::filesystem::path& FuzzScratchDirectory::Path() {
    static const OwnedDirectory directory;
    return directory.path;
}

std::filesystem::path FuzzScratchDirectory::WriteFile(const std::filesystem::path& relativeName,
                                                      std::string_view bytes) {
    const std::filesystem::path path = Path() / relativeName;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // A failed open, write or close leaves the stream in a failed state, so one test covers all
    // three.
    if (!out) FuzzFail("cannot write a scratch file");
    return path;
}

std::filesystem::path FuzzScratchDirectory::WriteFile(const std::filesystem::path& relativeName,
                                                      const std::uint8_t* data, std::size_t size) {
    return WriteFile(relativeName, {reinterpret_cast<const char*>(data), size});
}

void FuzzScratchDirectory::Empty(const std::filesystem::path& relativeFolder) {
    const std::filesystem::path folder = Path() / relativeFolder;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

}  // namespace velk::fuzz
