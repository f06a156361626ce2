/*
 * Writes a JSON manifest naming the instance files of a study archive with their lengths and
 * SHA-256 digests, and later decides from it whether the archive can be reused. Writing needs the
 * instance files in place already, since their sizes, and the digests not handed in, are taken
 * from disk. Reading goes from the cheap checks to the dear one: manifest fields, file sizes, the
 * requested series and instances, and last a hash of the files. Write failures are thrown, while
 * on the reading side a failure counts as no usable archive.
 */
#include "storage/StudyArchiveManifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include "core/SystemErrorText.h"
#include "core/WriteAll.h"
#include "storage/ComputeArchiveInstanceSha256.h"

namespace velk {

namespace {

// Inclusive limit: a manifest of 4,194,304 bytes is still read, one byte more counts as no
// manifest. It bounds what is loaded into memory before parsing.
constexpr std::uintmax_t kMaxManifestBytes = 4 * 1024 * 1024;

std::optional<nlohmann::json> ReadManifest(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    // Checked before the open, because opening a named pipe would wait for a writer.
    if (!fs::is_regular_file(file)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(file);
    if (size < 1 || size > kMaxManifestBytes) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // With exceptions off, malformed JSON yields a discarded value, which is not an object, so the
    // next test turns it away together with arrays and plain values.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (!root.is_object()) return std::nullopt;
    return root;
}

// A missing member and one of another type both read as an empty string, so callers cannot tell
// them from a member that is really empty.
std::string StringMember(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// One element of "instances", checked against its file but for the digest; the file's path and
// the digest it must have when it passes.
std::optional<std::pair<std::filesystem::path, std::string>> CheckedInstance(
    const std::filesystem::path& dir, const nlohmann::json& item, std::set<std::string>& seen) {
    namespace fs = std::filesystem;
    if (!item.is_object()) return std::nullopt;
    const auto id = item.find("id");
    const auto byteLength = item.find("byteLength");
    const auto sha256 = item.find("sha256");
    // The types are settled here because get_ref below throws on a mismatch. The length must have
    // parsed as an unsigned integer: 12 passes, -12 and 12.0 do not.
    if (id == item.end() || !id->is_string() || byteLength == item.end() ||
        !byteLength->is_number_unsigned() || sha256 == item.end() || !sha256->is_string()) {
        return std::nullopt;
    }
    const std::string& name = id->get_ref<const std::string&>();
    const auto length = byteLength->get<std::uint64_t>();
    const std::string& digest = sha256->get_ref<const std::string&>();
    // The name must pass before it becomes part of a path below. The insert does the duplicate
    // check, so a second element with the same id fails the whole manifest. Of the digest just the
    // length is tested; wrong characters show up when the hashes are compared.
    if (!IsSafeInstanceIdentifier(name) || !seen.insert(name).second || length == 0 ||
        digest.size() != 64) {
        return std::nullopt;
    }
    const fs::path file = StudyArchiveInstancePath(dir, name);
    // Comparing sizes finds a truncated file without reading it.
    if (!fs::is_regular_file(file) || fs::file_size(file) != length) return std::nullopt;
    return std::pair{file, digest};
}

// All or nothing: one bad element rejects the archive. Filesystem errors escape as exceptions,
// which ReadStudyArchiveContents catches.
std::optional<StudyArchiveContents> ReadContents(const std::filesystem::path& dir,
                                                 const std::string& studyInstanceUID) {
    const auto root = ReadManifest(dir / kStudyArchiveManifestName);
    if (!root || StringMember(*root, "version") != kStudyArchiveVersion) return std::nullopt;
    const auto study = root->find("studyInstanceUID");
    if (study == root->end() || !study->is_string() || *study != studyInstanceUID) {
        return std::nullopt;
    }
    const auto instances = root->find("instances");
    // An empty list is refused, which lets LoadCompletedStudyArchive use an empty result to mean
    // no archive.
    if (instances == root->end() || !instances->is_array() || instances->empty()) {
        return std::nullopt;
    }
    StudyArchiveContents contents;
    contents.seriesInstanceUID = StringMember(*root, "seriesInstanceUID");
    std::set<std::string> seen;
    for (const auto& item : *instances) {
        auto checked = CheckedInstance(dir, item, seen);
        if (!checked) return std::nullopt;
        // The three lists grow together, so one index means the same instance in each; the digest
        // comparison relies on that.
        contents.instanceIds.push_back(item.at("id").get<std::string>());
        contents.files.push_back(std::move(checked->first));
        contents.sha256s.push_back(std::move(checked->second));
    }
    return contents;
}

}  // namespace

// Instances keep the request's order. A digest found in knownDigests is recorded as given, without
// reading the file again, so it must belong to the copy now in dir.
nlohmann::json BuildStudyArchiveManifest(const std::filesystem::path& dir,
                                         const StudyArchiveRequest& request,
                                         const std::map<std::string, std::string>& knownDigests) {
    std::vector<std::filesystem::path> files;
    for (const std::string& id : request.instanceIds)
        files.push_back(StudyArchiveInstancePath(dir, id));
    // Only the files whose digest is not known yet are read.
    std::vector<std::string> digests(files.size());
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto known = knownDigests.find(request.instanceIds[i]);
        if (known != knownDigests.end()) {
            digests[i] = known->second;
        } else {
            unknown.push_back(i);
        }
    }
    std::vector<std::filesystem::path> unknownFiles;
    for (const std::size_t i : unknown) unknownFiles.push_back(files[i]);
    std::vector<std::string> computed = ComputeArchiveInstanceSha256s(unknownFiles);
    // Puts each computed digest back at its file's index. With ids a, b, c and b known, unknown is
    // {0, 2}, so computed[1] lands in digests[2].
    for (std::size_t k = 0; k < unknown.size(); ++k) digests[unknown[k]] = std::move(computed[k]);
    nlohmann::json instances = nlohmann::json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The size is asked for even when the digest was known, so a missing file throws here
        // instead of being listed.
        instances.push_back({{"byteLength", std::filesystem::file_size(files[i])},
                             {"id", request.instanceIds[i]},
                             {"sha256", digests[i]}});
    }
    return {{"instances", std::move(instances)},
            {"seriesInstanceUID", request.seriesInstanceUID},
            {"studyInstanceUID", request.studyInstanceUID},
            {"version", kStudyArchiveVersion}};
}

// The text goes to a temporary file that is renamed once complete, so a reader finds the old
// manifest or the whole new one. The temporary name is fixed, so writers of one directory must
// exclude each other.
void WriteStudyArchiveManifest(const std::filesystem::path& dir, const StudyArchiveRequest& request,
                               const std::map<std::string, std::string>& knownDigests) {
    // UIDs come from the PACS: invalid UTF-8 is replaced rather than failing the dump; such
    // an archive never matches on reuse and is simply downloaded again.
    const std::string text = BuildStudyArchiveManifest(dir, request, knownDigests)
                                 .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::filesystem::path target = dir / kStudyArchiveManifestName;
    const std::filesystem::path temporary = dir / (std::string(kStudyArchiveManifestName) + ".tmp");
    // Truncation clears what an interrupted write left under this name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error(
            FileErrorText("Cannot create study archive manifest: ", temporary, errno));
    }
    // The data is flushed before the rename can publish it. The error number is saved at once
    // because close may overwrite it; a close failure is reported if nothing failed earlier.
    int error = WriteAll(fd, text) && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        throw std::runtime_error(
            FileErrorText("Cannot write study archive manifest: ", temporary, error));
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        throw std::runtime_error("Cannot finalize study archive manifest: " +
                                 SystemErrorText(errno));
    }
}

// Filesystem exceptions end here, so an unreadable archive looks the same to the caller as an
// absent one.
std::optional<StudyArchiveContents> ReadStudyArchiveContents(const std::filesystem::path& dir,
                                                             const std::string& studyInstanceUID) {
    try {
        return ReadContents(dir, studyInstanceUID);
    } catch (...) {
        return std::nullopt;
    }
}

// An empty seriesInstanceUID accepts any series, and absent requestedIds accept whatever instances
// are held.
bool StudyArchiveHolds(const StudyArchiveContents& contents, const std::string& seriesInstanceUID,
                       const std::optional<std::vector<std::string>>& requestedIds) {
    if (!seriesInstanceUID.empty() && contents.seriesInstanceUID != seriesInstanceUID) {
        return false;
    }
    if (!requestedIds) return true;
    const std::set<std::string> requested(requestedIds->begin(), requestedIds->end());
    const std::set<std::string> held(contents.instanceIds.begin(), contents.instanceIds.end());
    // Order does not matter, but repeats do: a request for a, a, b has three ids and a set of two,
    // so it fails even against an archive holding a and b.
    return requested.size() == requestedIds->size() && requested == held;
}

bool StudyArchiveDigestsMatch(const StudyArchiveContents& contents) {
    try {
        // Compared as text, index by index, so a digest recorded in upper case does not match the
        // lowercase result.
        return ComputeArchiveInstanceSha256s(contents.files) == contents.sha256s;
    } catch (...) {
        return false;
    }
}

// The paths come back in manifest order, which may differ from that of requestedIds.
std::vector<std::string> LoadCompletedStudyArchive(
    const std::filesystem::path& dir, const std::string& studyInstanceUID,
    const std::string& seriesInstanceUID,
    const std::optional<std::vector<std::string>>& requestedIds) {
    const std::optional<StudyArchiveContents> contents =
        ReadStudyArchiveContents(dir, studyInstanceUID);
    // Only an archive that matches in everything else is worth reading whole.
    if (!contents || !StudyArchiveHolds(*contents, seriesInstanceUID, requestedIds) ||
        !StudyArchiveDigestsMatch(*contents)) {
        return {};
    }
    std::vector<std::string> paths;
    for (const auto& file : contents->files) paths.push_back(file.string());
    return paths;
}

}  // namespace velk
