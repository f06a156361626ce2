// The verified zip reader and the Word package editor. Input: a .docx package. A package the
// reader refuses is never edited; an edited package must read back verified, carry every file
// of the input under its name and with its bytes (the three edited parts aside), and hold the
// appended content and the new key image.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzExpect.h"
#include "report/VerifiedZipReader.h"
#include "report/WordPackageEditor.h"

namespace {

using velk::fuzz::FuzzExpect;

// Feeds the raw input to the verified reader and then to the editor, whatever the reader said, so
// that a refusal by one can be compared with the answer of the other. The title, the content and
// the image bytes are fixed; only the package varies from run to run. A failed edit ends the run
// after its result has been checked for consistency. A successful one is read back through the
// same reader and compared with the input, entry by entry.
const QString kDocumentPart = QStringLiteral("word/document.xml");
const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kRelationshipsPart = QStringLiteral("word/_rels/document.xml.rels");
// Holds no character that XML would escape, so the plain byte search in ExpectEditedPackage can
// find it in the document part.
constexpr const char* kTitle = "Fuzzed report title";

// A 1x1 PNG; the editor takes key images as opaque bytes.
QByteArray KeyImagePng() {
    return QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
        "0000000d49444154789c63506838f01f00048402608a409ecd0000000049454e44ae426082");
}

// Describes exactly one key image, which is why the checks expect one embedded image and one
// additional entry.
velk::WordReportContent Content() {
    velk::WordReportContent content;
    content.title = kTitle;
    content.subtitle = "Subtitle";
    content.findings = {{"11", "Caries", "distal"}};
    content.measurements = {{"1", "length", "12.5 mm", "Axial"}};
    // The file name must equal the one the image callback in LLVMFuzzerTestOneInput answers to;
    // for other names that callback returns empty bytes.
    content.keyImages = {{"key-1.png", "Axial slice", 8, 6}};
    return content;
}

bool IsEditedPart(const QString& name) {
    return name == kDocumentPart || name == kContentTypesPart || name == kRelationshipsPart;
}

// Expects an edit that reported ok and the input it was made from, already read as verified.
void ExpectEditedPackage(const velk::ZipPackage& input, const velk::WordPackageEditResult& edit) {
    FuzzExpect(edit.error.isEmpty() && !edit.package.isEmpty(), "a success has bytes, no error");
    FuzzExpect(edit.keyImagesEmbedded == 1, "the readable key image is embedded");
    const velk::ZipPackage output = velk::ReadVerifiedZip(edit.package);
    FuzzExpect(output.status == velk::ZipReadStatus::Ok, "the edited package reads back verified");

    // Counts the input files matched so far and is also the index of the next output entry. Input
    // entries that are not files do not advance it: one folder and three files end with at = 3,
    // and the output must then have four entries.
    std::size_t at = 0;
    for (const velk::ZipEntry& entry : input.entries) {
        if (!entry.isFile) continue;
        FuzzExpect(at < output.entries.size(), "every input file is carried over");
        const velk::ZipEntry& carried = output.entries[at++];
        FuzzExpect(carried.isFile && carried.name == entry.name,
                   "input files keep their names and order");
        if (entry.name == kDocumentPart) {
            // The document part must differ from the input, so only the title is looked for. The
            // content types and relationships parts are held to their name and position alone.
            FuzzExpect(carried.data.contains(kTitle), "the document holds the appended content");
        } else if (!IsEditedPart(entry.name)) {
            FuzzExpect(carried.data == entry.data,
                       "files the edit does not touch keep their bytes");
        }
    }
    // The exact count also makes sure that the last entry is not one of the matched input files,
    // so back() below can only be the added one.
    FuzzExpect(output.entries.size() == at + 1, "one entry is added: the key image");
    const velk::ZipEntry& image = output.entries.back();
    FuzzExpect(image.name.startsWith(QStringLiteral("word/media/")) && image.data == KeyImagePng(),
               "the key image lies under word/media/ with its bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The length is passed explicitly because the input may contain zero bytes and has no
    // terminator.
    const QByteArray package(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const velk::ZipPackage input = velk::ReadVerifiedZip(package);
    FuzzExpect(input.status == velk::ZipReadStatus::Ok || input.entries.empty(),
               "a refused package hands back no entries");

    // Runs for a refused package too; otherwise the check that only verified packages are edited
    // could never fail.
    const auto edit = velk::AppendContentToWordPackage(
        package, Content(),
        [](const std::string& name) { return name == "key-1.png" ? KeyImagePng() : QByteArray(); });
    // Refusing to edit is a valid outcome even for a package that reads as verified, as long as
    // the result does not mix an error with bytes.
    if (!edit.ok) {
        FuzzExpect(!edit.error.isEmpty() && edit.package.isEmpty(),
                   "a failure has a text, no bytes");
        return 0;
    }
    FuzzExpect(input.status == velk::ZipReadStatus::Ok, "only a verified package is edited");
    ExpectEditedPackage(input, edit);
    return 0;
}
