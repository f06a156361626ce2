#pragma once

#include <QString>

#include <filesystem>

namespace velk {

// A Qt path as the file system spells it (the locale's encoding of file names).
std::filesystem::path ToFileSystemPath(const QString& path);

}  // namespace velk
