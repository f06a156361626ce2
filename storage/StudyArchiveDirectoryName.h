#pragma once

#include <string>
#include <string_view>

namespace velk {

// A UID made safe as one directory name: letters, digits, "-", "." and "_" are kept, every
// other byte becomes "_" and two upper-case hex digits; "." and ".." get a leading "_";
// an empty UID gives "unknown-study". Real DICOM UIDs come out unchanged.
std::string StudyArchiveDirectoryName(std::string_view uid);

}  // namespace velk
