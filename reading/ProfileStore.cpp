/*
 * Turns a study UID into a file path under a profile folder and reads or writes a JSON document at
 * such a path. PerStudyFilePath reports an unusable profile or UID as an empty path, and
 * ReadJsonFile and WriteJsonFile both refuse an empty path, so its result can be passed straight
 * on. Failures come back as an empty value or false, without a reason.
 */
#include "reading/ProfileStore.h"

#include <fstream>

#include "core/PrivateFiles.h"

namespace velk {
namespace {

bool IsTrimmedSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsKeptByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

}  // namespace

std::string SanitizeFileComponent(const std::string& uid) {
    std::size_t begin = 0;
    std::size_t end = uid.size();
    while (begin < end && IsTrimmedSpace(uid[begin])) ++begin;
    while (end > begin && IsTrimmedSpace(uid[end - 1])) --end;
    std::string out;
    out.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) out.push_back(IsKeptByte(uid[i]) ? uid[i] : '_');
    // An empty string has no non-dot byte either, so one test covers both cases; "." and ".."
    // would otherwise stand for folders.
    if (out.find_first_not_of('.') == std::string::npos) return {};
    return out;
}

std::filesystem::path PerStudyFilePath(const std::filesystem::path& profile,
                                       const std::string& subFolder, const std::string& uid,
                                       const std::string& suffix) {
    const std::string component = SanitizeFileComponent(uid);
    if (component.empty() || profile.empty()) return {};
    // The component holds no slash, backslash or colon, so joining it cannot replace the profile
    // part of the path.
    return profile / subFolder / (component + suffix);
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || ec) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    try {
        // Stream extraction reads one value and leaves whatever follows it unexamined.
        nlohmann::json value;
        in >> value;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool WriteJsonFile(const std::filesystem::path& path, const nlohmann::json& document) {
    if (path.empty() || !path.has_filename()) return false;
    // Serialising comes before any disk access, so a document that cannot be encoded leaves the
    // folders and the old file untouched.
    std::string text;
    try {
        text = document.dump(2);
    } catch (const std::exception&) {
        return false;  // invalid UTF-8 in a string value
    }
    std::error_code ec;
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !CreatePrivateDirectories(folder, ec)) return false;
    return WritePrivateFileAtomically(path, text, ec);
}

}  // namespace velk
