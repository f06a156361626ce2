/*
 * Puts downloaded DICOM instances on disk one at a time, under names taken from the server's ids.
 * An id is checked before it becomes part of a path, the bytes are written and the file closed,
 * and only then is the path listed and the staged callback told. A failure at any of these steps
 * leaves as an exception, so the list holds no file whose write failed.
 */
#include "viewer/study/DownloadedInstanceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "core/Logger.h"
#include "core/SystemErrorText.h"
#include "core/WriteAll.h"
#include "storage/StudyArchiveRequest.h"

namespace velk {
namespace {

// Orthanc's ids are 44 characters; this leaves room below any file-name limit.
constexpr std::size_t kMaxInstanceIdLength = 128;
constexpr std::size_t kQuotedIdLength = 64;

// The cut at 64 counts bytes of the id, not of the result: each escaped byte grows to four
// characters, so the text can reach 256 plus the dots.
std::string QuotedForMessage(std::string_view id) {
    std::string text;
    for (const char ch : id.substr(0, kQuotedIdLength)) {
        // Where char is signed, a byte such as 0xE9 would be negative. As unsigned it is 233,
        // fails the range test and comes out as \xE9.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7f) {
            text += ch;
        } else {
            // Backslash, x, two hex digits and the closing null fill the five bytes exactly.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            text += escaped;
        }
    }
    if (id.size() > kQuotedIdLength) text += "...";
    return text;
}

}  // namespace

void RequireSafeInstanceFileName(std::string_view instanceId) {
    if (instanceId.size() > kMaxInstanceIdLength || !IsSafeInstanceIdentifier(instanceId)) {
        throw std::runtime_error("Orthanc returned an unsafe instance identifier: \"" +
                                 QuotedForMessage(instanceId) + "\"");
    }
}

std::filesystem::path WriteTemporaryDicomFile(const std::filesystem::path& staging,
                                              std::string_view instanceId, const std::uint8_t* data,
                                              std::size_t size) {
    RequireSafeInstanceFileName(instanceId);
    const std::filesystem::path path = StudyArchiveInstancePath(staging, instanceId);
    // O_TRUNC lets a second transfer rewrite a file left by a first one, and O_NOFOLLOW makes the
    // open fail if the name is a symbolic link.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        throw std::runtime_error(
            FileErrorText("Cannot create temporary DICOM file: ", path, errno));
    }
    // errno is saved at once because the calls that follow may overwrite it. The first error is
    // the one reported, and the descriptor is closed on either outcome.
    int error =
        WriteAll(fd, std::string_view(reinterpret_cast<const char*>(data), size)) ? 0 : errno;
    // The archive's commit flushes every file; starting their write-back now lets the disk
    // work while the rest of the series arrives and decodes. Only a hint: a failure is no error.
    if (error == 0) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // A delayed write error (a full disk on NFS) shows only at close.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        throw std::runtime_error(FileErrorText("Cannot write temporary DICOM file: ", path, error));
    }
    return path;
}

// Takes no lock although it appends to the shared list, so calls on one context must not overlap.
void StoreDownloadedInstance(InstanceSinkContext& context, const std::string& instanceId,
                             const std::uint8_t* data, std::size_t size, std::uint64_t done,
                             std::uint64_t total) {
    context.files.push_back(WriteTemporaryDicomFile(context.staging, instanceId, data, size));
    if (context.staged) context.staged(instanceId);
    if (context.progress) {
        context.progress(QStringLiteral("Downloading DICOM instances"), static_cast<int>(done),
                         static_cast<int>(total));
    }
    // Keeps the log short: with a total of 60, lines appear at 1, 25, 50 and 60.
    if (done == 1 || done == total || done % 25 == 0) {
        LogFields fields;
        AddLogField(fields, "seriesOrthancId", context.series.orthancId);
        AddLogField(fields, "downloaded", static_cast<std::int64_t>(done));
        AddLogField(fields, "total", static_cast<std::int64_t>(total));
        Logger::Instance().Info("MainWindow", "Orthanc DICOM download progress", fields);
    }
}

}  // namespace velk
