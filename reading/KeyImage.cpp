/*
 * Keeps the list of key images for a uid as a JSON index beside the picture files, under the
 * profile's keyimages folder. Paths are built in one chain, from folder to index or picture, and
 * an empty path means there is no valid place. Names are checked both when an entry is parsed and
 * when its path is built, so a name from an edited index cannot lead out of the folder. Loading
 * returns only entries that parse and whose picture exists.
 */
#include "reading/KeyImage.h"

#include <algorithm>
#include <limits>

#include "reading/ProfileStore.h"

namespace velk {
namespace {

// Path separators, colons, spaces and the bytes of non-ASCII characters all fail. The ranges are
// spelled out so that the result does not depend on the locale.
bool IsNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Compares the last four bytes with ASCII capitals lowered, so "scan.PNG" passes. The size check
// keeps the index below from wrapping on shorter names.
bool EndsWithPngSuffix(const std::string& name) {
    static constexpr char suffix[] = ".png";
    if (name.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = name[name.size() - 4 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Gives nothing for a missing key, a string, a fraction such as 3.0, or a value outside 1 to
// 2147483647.
std::optional<std::int32_t> PositiveInt32(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    // The library stores unsigned numbers separately. Read as signed, a value above the int64
    // range would wrap, so each kind is range-checked in its own type. The check comes before the
    // cast, which would turn 4294967297 into 1.
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v < 1 || v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    const auto v = it->get<std::int64_t>();
    if (v < 1 || v > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Dots are allowed bytes, so two in a row need a test of their own: "a.b.png" passes, "a..png"
// does not.
bool IsSafeKeyImageFileName(const std::string& fileName) {
    return !fileName.empty() && std::all_of(fileName.begin(), fileName.end(), IsNameByte) &&
           fileName.find("..") == std::string::npos && EndsWithPngSuffix(fileName);
}

std::filesystem::path KeyImageDirectory(const std::filesystem::path& profile,
                                        const std::string& uid) {
    const std::string component = SanitizeFileComponent(uid);
    // With an empty part the join would yield a relative path or the folder shared by all uids, so
    // the result is an empty path instead.
    if (profile.empty() || component.empty()) return {};
    return profile / "keyimages" / component;
}

std::filesystem::path KeyImageIndexPath(const std::filesystem::path& profile,
                                        const std::string& uid) {
    const auto folder = KeyImageDirectory(profile, uid);
    return folder.empty() ? folder : folder / "index.json";
}

std::filesystem::path KeyImageFilePath(const std::filesystem::path& profile, const std::string& uid,
                                       const std::string& fileName) {
    // Checked before the join, because an absolute name would replace the folder altogether.
    if (!IsSafeKeyImageFileName(fileName)) return {};
    const auto folder = KeyImageDirectory(profile, uid);
    return folder.empty() ? folder : folder / fileName;
}

// The name and both sizes are required, and one bad value rejects the entry. The caption is
// optional: if it is missing or not a string, the entry is kept with the default caption.
std::optional<KeyImage> KeyImageFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto name = value.find("fileName");
    if (name == value.end() || !name->is_string()) return std::nullopt;
    KeyImage image;
    image.fileName = name->get<std::string>();
    if (!IsSafeKeyImageFileName(image.fileName)) return std::nullopt;
    const auto width = PositiveInt32(value, "width");
    const auto height = PositiveInt32(value, "height");
    if (!width || !height) return std::nullopt;
    image.width = *width;
    image.height = *height;
    const auto caption = value.find("caption");
    if (caption != value.end() && caption->is_string()) image.caption = caption->get<std::string>();
    return image;
}

nlohmann::json KeyImageToJson(const KeyImage& image) {
    return {{"fileName", image.fileName},
            {"caption", image.caption},
            {"width", image.width},
            {"height", image.height}};
}

// Bad entries are skipped one by one and the others keep their order. A document of the wrong
// shape gives an empty list; the version is not looked at.
std::vector<KeyImage> KeyImagesFromJson(const nlohmann::json& document) {
    std::vector<KeyImage> images;
    if (!document.is_object()) return images;
    const auto list = document.find("keyImages");
    if (list == document.end() || !list->is_array()) return images;
    for (const auto& element : *list) {
        if (auto image = KeyImageFromJson(element)) images.push_back(std::move(*image));
    }
    return images;
}

nlohmann::json KeyImagesDocumentToJson(const std::vector<KeyImage>& images) {
    // Made an array explicitly, so that no images are written as [] and not as null, which
    // KeyImagesFromJson would not take for a list.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& image : images) list.push_back(KeyImageToJson(image));
    return {{"version", 1}, {"keyImages", std::move(list)}};
}

// A name that gives no path counts as missing, and so does a file whose existence cannot be
// determined.
bool KeyImageFileMissing(const std::filesystem::path& profile, const std::string& uid,
                         const KeyImage& image) {
    const auto path = KeyImageFilePath(profile, uid, image.fileName);
    if (path.empty()) return true;
    std::error_code ec;
    return !std::filesystem::exists(path, ec) || ec;
}

std::vector<KeyImage> LoadKeyImageIndex(const std::filesystem::path& profile,
                                        const std::string& uid) {
    std::vector<KeyImage> images;
    if (const auto document = ReadJsonFile(KeyImageIndexPath(profile, uid)))
        images = KeyImagesFromJson(*document);
    // Drops the entries from the returned list only; the index on disk is unchanged until the next
    // save.
    std::erase_if(images,
                  [&](const KeyImage& image) { return KeyImageFileMissing(profile, uid, image); });
    return images;
}

bool SaveKeyImageIndex(const std::filesystem::path& profile, const std::string& uid,
                       const std::vector<KeyImage>& images) {
    const auto path = KeyImageIndexPath(profile, uid);
    // An empty list is stored as no index file at all, and a file that was never there is no
    // error. Only the index is removed; the pictures stay in the folder.
    if (images.empty()) {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
        return true;
    }
    return WriteJsonFile(path, KeyImagesDocumentToJson(images));
}

}  // namespace velk
