/*
 * Turns an errno into words through the standard generic category, and FileErrorText sets the
 * caller's text and path before them.
 */
#include "core/SystemErrorText.h"

#include <system_error>

namespace velk {

std::string SystemErrorText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

std::string FileErrorText(std::string_view what, const std::filesystem::path& path, int error) {
    std::string text(what);
    text += path.string();
    text += ": ";
    text += SystemErrorText(error);
    return text;
}

}  // namespace velk
