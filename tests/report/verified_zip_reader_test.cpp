/*
 * Feeds zip packages with false size declarations to ReadVerifiedZip and
 * AppendContentToWordPackage, and checks that both refuse them without much memory being used.
 * TemplateWith swaps entries into a small template, RawZipOf writes them as declared, and
 * ReadAndEdit condenses both outcomes into one string. PeakResidentGrowth wraps that call and
 * compares the kernel's resident size before it with the peak after it. One package with true
 * sizes goes the same way, to show that the declarations are what gets the others refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "report/VerifiedZipReader.h"
#include "report/WordPackageEditor.h"
#include "reporttest/DocxPackages.h"
#include "reporttest/RawZip.h"

namespace velk {
namespace {

using test::RawZipEntry;

const char* const kUnreadable = "The report is not a readable Word package.";

// Finds the line that starts with key and converts its kB figure to bytes: "VmRSS:  2048 kB" gives
// 2097152. A key that is not there, or a status file that cannot be opened, gives 0.
std::uint64_t StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stoull(line.substr(std::strlen(key))) * 1024;
    return 0;
}

// How far the resident size of this process rose while `run` ran: the kernel's peak is reset
// first, so that earlier tests do not count.
std::uint64_t PeakResidentGrowth(const std::function<void()>& run) {
    // The temporary stream closes at the end of this statement, so the reset reaches the kernel
    // before the first reading is taken.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = StatusBytes("VmRSS:");
    run();
    const std::uint64_t peak = StatusBytes("VmHWM:");
    // The values are unsigned, so a peak below the starting size must become 0 instead of wrapping
    // round.
    return peak > before ? peak - before : 0;
}

// What the reader and the editor make of a package: the reader's status and the edit's error.
std::string ReadAndEdit(const QByteArray& package) {
    // A successful edit yields "0 " with nothing after the space. An exception becomes text too,
    // so it shows up as a wrong outcome under the label of its case.
    try {
        const ZipPackage read = ReadVerifiedZip(package);
        WordReportContent content;
        // One finding is needed, because the editor refuses content that has nothing to append
        // before the package would matter.
        content.findings = {{"11", "Caries", "deep"}};
        const WordPackageEditResult edit = AppendContentToWordPackage(package, content, {});
        return std::to_string(static_cast<int>(read.status)) + " " + edit.error.toStdString();
    } catch (const std::exception& e) {
        return std::string("threw ") + e.what();
    }
}

// The smallest template, stored, with `changed` in place of its entries of the same names and
// after it otherwise.
std::vector<RawZipEntry> TemplateWith(const std::vector<RawZipEntry>& changed) {
    std::vector<RawZipEntry> entries;
    for (const auto& [name, data] : test::MinimalTemplateEntries())
        entries.push_back(test::StoredEntry(name.toUtf8(), data));
    for (const auto& entry : changed) {
        // Replacing in place keeps the template's order and leaves a single entry of that name.
        const auto same = std::find_if(entries.begin(), entries.end(),
                                       [&](const RawZipEntry& e) { return e.name == entry.name; });
        if (same == entries.end()) {
            entries.push_back(entry);
        } else {
            *same = entry;
        }
    }
    return entries;
}

// Far below what any of the refused packages would inflate to, far above what refusing needs.
constexpr std::uint64_t kResidentAllowance = 64ull << 20;

TEST(VerifiedZipReaderTest, ReadsAPackageWhoseDeclaredSizesAreTrue) {
    const QByteArray package =
        test::RawZipOf(TemplateWith({test::ZerosEntry("word/zeros.bin", 8)}));
    const ZipPackage read = ReadVerifiedZip(package);
    ASSERT_EQ(read.status, ZipReadStatus::Ok);
    // Four template entries, then the zeros that TemplateWith put at the end as index 4.
    ASSERT_EQ(read.entries.size(), 5u);
    EXPECT_EQ(read.entries[2].data, test::MinimalTemplateEntries()[2].second);
    EXPECT_EQ(read.entries[4].data, QByteArray(8 << 20, '\0'));
    EXPECT_EQ(ReadAndEdit(package), "0 ");
}

TEST(VerifiedZipReaderTest, RefusesDeclaredSizesThatTheFileOrTheCapCannotHold) {
    const auto findingOf = [](const char* name) {
        return QByteArray::fromStdString(test::ReadFileText(
            std::filesystem::path(VELK_SOURCE_DIR) / "fuzz/regressions" / name));
    };
    const QByteArray finding = findingOf("docx-central-directory-size-huge.zip");
    // Pinning the length shows that the intended regression file was loaded, since other bytes
    // could be refused for another reason.
    ASSERT_EQ(finding.size(), 139);
    const QByteArray uncompressedFinding = findingOf("docx-uncompressed-size-huge.zip");
    ASSERT_EQ(uncompressedFinding.size(), 139);

    const QByteArray body = "<w:document/>";
    RawZipEntry storedPastEnd = test::StoredEntry("word/document.xml", body);
    // Both sizes rise together from the real 13, as a stored entry has equal sizes; only its reach
    // is false.
    storedPastEnd.compressedSize = storedPastEnd.uncompressedSize = 1000;
    RawZipEntry deflatedPastEnd = test::ZerosEntry("word/zeros.bin", 1);
    // This entry is the last one, so just the directory and the end record follow its data.
    deflatedPastEnd.compressedSize += 4096;
    RawZipEntry headerPastEnd = test::StoredEntry("word/document.xml", body);
    // RawZipOf writes this offset into the directory only; the local header stays where it really
    // is.
    headerPastEnd.localHeaderOffset = 0x7FFFFFF0;
    RawZipEntry unreachableSize = test::ZerosEntry("word/zeros.bin", 1);
    // Deflate yields at most 1032 bytes for each input byte, so a factor of 1033 cannot be true
    // whatever the data holds.
    unreachableSize.uncompressedSize = unreachableSize.compressedSize * 1033;
    // A megabyte that inflates to a gibibyte, once declaring that and once a kibibyte.
    RawZipEntry bomb = test::ZerosEntry("word/document.xml", 1024);
    RawZipEntry quietBomb = bomb;
    // The declaration now looks harmless, so the excess can only be noticed while inflating.
    quietBomb.uncompressedSize = 1024;
    // Each entry under the cap, together past it.
    std::vector<RawZipEntry> spread;
    // Three times 100 MiB declares 300 MiB in a file of roughly 300 KB.
    for (const char* name : {"word/a.bin", "word/b.bin", "word/c.bin"})
        spread.push_back(test::ZerosEntry(name, 100));

    struct Case {
        const char* label;
        QByteArray package;
    };
    const Case cases[] = {
        {"fuzzer's compressed size of 0xFFFFFF00", finding},
        {"fuzzer's uncompressed size of 0x7E000000", uncompressedFinding},
        {"stored size past the end of the file", test::RawZipOf(TemplateWith({storedPastEnd}))},
        {"deflated size past the end of the file", test::RawZipOf(TemplateWith({deflatedPastEnd}))},
        {"local header past the end of the file", test::RawZipOf(TemplateWith({headerPastEnd}))},
        {"more than deflate can inflate to", test::RawZipOf(TemplateWith({unreachableSize}))},
        {"bomb declaring its size", test::RawZipOf(TemplateWith({bomb}))},
        {"bomb declaring a small size", test::RawZipOf(TemplateWith({quietBomb}))},
        {"bomb spread over entries", test::RawZipOf(TemplateWith(spread))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Small inputs make sure that a large growth below comes from inflating and not from
        // copies of the package.
        EXPECT_LT(c.package.size(), 2 << 20);
        std::string outcome;
        // The package was built before the measurement starts, so its own memory is already part
        // of the starting size.
        const std::uint64_t growth = PeakResidentGrowth([&] { outcome = ReadAndEdit(c.package); });
        EXPECT_EQ(outcome, "2 " + std::string(kUnreadable));
        EXPECT_LT(growth, kResidentAllowance);
    }
}

}  // namespace
}  // namespace velk
