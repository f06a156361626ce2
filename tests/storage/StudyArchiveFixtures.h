#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "storage/StudyArchiveRequest.h"
#include "storage/StudyArchiveTransaction.h"
#include "testsupport/TempDir.h"

namespace velk::test {

inline constexpr char kAbcSha256[] =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
inline constexpr char kHelloSha256[] =
    "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

inline StudyArchiveRequest AbcHelloRequest() {
    return {"1.2.840.1", "1.2.840.1.2", {"i1", "i2"}};
}

// Writes the instance files of a request into dir: "abc", "hello", then the identifier.
inline void WriteInstances(const std::filesystem::path& dir, const StudyArchiveRequest& request) {
    for (std::size_t i = 0; i < request.instanceIds.size(); ++i) {
        const std::string& id = request.instanceIds[i];
        WriteFileText(StudyArchiveInstancePath(dir, id), i == 0 ? "abc" : i == 1 ? "hello" : id);
    }
}

// One complete archive of the request in finalDir, through a transaction.
inline void CommitArchive(const std::filesystem::path& finalDir,
                          const StudyArchiveRequest& request) {
    auto tx = StudyArchiveTransaction::Begin(finalDir, request, 0);
    WriteInstances(tx.StagingDirectory(), request);
    tx.Commit();
}

// The names in a directory, to show what siblings a run left behind.
inline std::map<std::string, bool> DirectoryNames(const std::filesystem::path& dir) {
    std::map<std::string, bool> names;  // name -> is a directory
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names[entry.path().filename().string()] = entry.is_directory();
    }
    return names;
}

}  // namespace velk::test
