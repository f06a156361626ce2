/*
 * Takes a .docx held in memory and rebuilds it with findings, measurements and key images added at
 * the end of its body. The input is unpacked and verified first, then the kept images are settled,
 * because the body XML, the relationships and the media files must all describe the same images
 * under the same names and numbers. The changed parts are prepared as text and replace their
 * originals while the entries are copied into a new zip. A failed step returns a message and no
 * package, and the caller's bytes are left as they were.
 */
#include "report/WordPackageEditor.h"

#include <QtGui/private/qzipwriter_p.h>
#include <QBuffer>
#include <QSet>

#include <limits>
#include <optional>
#include <vector>

#include "reading/KeyImage.h"
#include "report/MainDocumentEdit.h"
#include "report/PackageMetadataEdit.h"
#include "report/ReportBodyMarkup.h"
#include "report/VerifiedZipReader.h"

namespace velk {
namespace {

const QString kDocumentPart = QStringLiteral("word/document.xml");
const QString kContentTypesPart = QStringLiteral("[Content_Types].xml");
const QString kRelationshipsPart = QStringLiteral("word/_rels/document.xml.rels");
const QString kMediaFolder = QStringLiteral("word/media/");

std::string ToStd(const QByteArray& bytes) {
    return bytes.toStdString();
}
QByteArray ToBytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// The pointer refers into `entries`, so that vector must outlive it and stay unchanged. The name
// has to match exactly, including case, unlike the folded comparison used for media names.
const QByteArray* FindData(const std::vector<ZipEntry>& entries, const QString& name) {
    for (const auto& entry : entries)
        if (entry.isFile && entry.name == name) return &entry.data;
    return nullptr;
}

// Package names compared without case, as part names are; a trailing "/" marks a folder.
QString NameKey(QString name) {
    while (name.endsWith(u'/')) name.chop(1);
    return name.toCaseFolded();
}

// The file name itself when "word/media/" + it is still free, otherwise the first free
// "stem-2.png", "stem-3.png", ...; the chosen name is then taken.
std::string FreeMediaFileName(const std::string& fileName, QSet<QString>& taken) {
    // The name must contain a dot, since the extension is cut from its position: "key.png" splits
    // into "key" and ".png". With "key.png" and "key-2.png" both taken, the loop stops at
    // "key-3.png".
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = fileName.substr(0, dot);
    const std::string extension = fileName.substr(dot);
    std::string candidate = fileName;
    for (int suffix = 2; taken.contains(NameKey(kMediaFolder + QString::fromStdString(candidate)));
         ++suffix)
        candidate = stem + "-" + std::to_string(suffix) + extension;
    // Reserving the name here keeps two images of the same batch apart: a second "key.png" becomes
    // "key-2.png" even if the package held neither.
    taken.insert(NameKey(kMediaFolder + QString::fromStdString(candidate)));
    return candidate;
}

// Parallel lists: bytes[i] is the picture data of images[i], whose file name is already the one
// used inside the package.
struct KeptImages {
    std::vector<KeyImage> images;
    std::vector<QByteArray> bytes;
};

// Images that fail a check or yield no bytes are skipped, not treated as an error, so one bad
// picture does not block the rest of the report.
KeptImages ReadKeptImages(const std::vector<KeyImage>& images, const KeyImageReader& read,
                          const std::vector<ZipEntry>& entries) {
    QSet<QString> taken;
    for (const auto& entry : entries) taken.insert(NameKey(entry.name));
    KeptImages kept;
    for (const auto& image : images) {
        if (!IsSafeKeyImageFileName(image.fileName) || image.width < 1 || image.height < 1)
            continue;
        // Calling an empty std::function throws, so a missing reader counts as "no bytes". The
        // read uses the image's original name; only the placed copy is renamed afterwards.
        QByteArray bytes = read ? read(image.fileName) : QByteArray();
        if (bytes.isEmpty()) continue;
        KeyImage placed = image;
        placed.fileName = FreeMediaFileName(image.fileName, taken);
        kept.images.push_back(std::move(placed));
        kept.bytes.push_back(std::move(bytes));
    }
    return kept;
}

WordPackageEditResult AppendContent(const QByteArray& input, const WordReportContent& content,
                                    const KeyImageReader& readKeyImage) {
    if (content.findings.empty() && content.measurements.empty() && content.keyImages.empty())
        return WordPackageEditResult::Failure("Nothing to append.");
    if (input.isEmpty()) return WordPackageEditResult::Failure("The report is empty.");

    const ZipPackage zip = ReadVerifiedZip(input);
    switch (zip.status) {
        case ZipReadStatus::DeviceError:
            return WordPackageEditResult::Failure("The report could not be read.");
        case ZipReadStatus::Unreadable:
            return WordPackageEditResult::Failure("The report is not a readable Word package.");
        case ZipReadStatus::Empty:
            return WordPackageEditResult::Failure("The report package is empty.");
        case ZipReadStatus::Ok:
            break;
    }

    const QByteArray* document = FindData(zip.entries, kDocumentPart);
    const QByteArray* contentTypes = FindData(zip.entries, kContentTypesPart);
    const QByteArray* relationships = FindData(zip.entries, kRelationshipsPart);
    if (!document || !contentTypes || !relationships || document->isEmpty() ||
        contentTypes->isEmpty() || relationships->isEmpty())
        return WordPackageEditResult::Failure(
            "The report template is missing a part this viewer needs to edit.");

    // From here on the content lists only images whose bytes are in hand, so the body cannot refer
    // to a picture that will not be written. The emptiness test is repeated because a request made
    // up of key images alone may have lost them all.
    WordReportContent edited = content;
    KeptImages kept = ReadKeptImages(content.keyImages, readKeyImage, zip.entries);
    edited.keyImages = kept.images;
    if (edited.findings.empty() && edited.measurements.empty() && edited.keyImages.empty())
        return WordPackageEditResult::Failure("No measurements or key images could be read.");

    const std::string documentText = ToStd(*document);
    const std::string relationshipsText = ToStd(*relationships);
    // New numbers start above the highest one in use: if that is 7, the images start at 8. The
    // same start goes to the body markup and to the relationships, which must agree for each
    // picture to be found.
    const std::uint32_t firstRelationship = HighestRelationshipNumber(relationshipsText) + 1;
    const std::uint32_t highestDrawingId = HighestDrawingId(documentText);
    const auto imageCount = static_cast<std::uint32_t>(kept.images.size());
    // Keeps the drawing ids from wrapping around 32 bits. With a highest id of 4294967290, five
    // images still fit, ending at 4294967295, while a sixth is refused. Subtracting from the
    // maximum avoids an overflow in the test itself.
    if (highestDrawingId > std::numeric_limits<std::uint32_t>::max() - imageCount)
        return WordPackageEditResult::Failure(
            "The report body is not in a shape this viewer can edit.");
    const auto newDocument = InsertBeforeBodyEnd(
        documentText, BuildReportBodyXml(edited, firstRelationship, highestDrawingId + 1));
    if (!newDocument)
        return WordPackageEditResult::Failure(
            "The report body is not in a shape this viewer can edit.");

    QByteArray newRelationships = *relationships;
    QByteArray newContentTypes = *contentTypes;
    // Without images both parts keep their original bytes, as tables alone need no new
    // relationship or content type.
    if (!kept.images.empty()) {
        const auto withImages = InsertRelationships(
            relationshipsText, BuildImageRelationshipsXml(kept.images, firstRelationship));
        const auto withPng = EnsurePngContentType(ToStd(*contentTypes));
        if (!withImages || !withPng)
            return WordPackageEditResult::Failure(
                "The report package could not be updated to carry key images.");
        newRelationships = ToBytes(*withImages);
        if (*withPng != ToStd(*contentTypes)) newContentTypes = ToBytes(*withPng);
    }

    QByteArray output;
    QBuffer device(&output);
    if (!device.open(QIODevice::WriteOnly))
        return WordPackageEditResult::Failure("The updated report could not be assembled.");
    QZipWriter writer(&device);
    writer.setCompressionPolicy(QZipWriter::AutoCompress);
    const QByteArray documentBytes = ToBytes(*newDocument);
    // Entries keep their order and names, and just the three edited parts get new data. Folder
    // entries are not copied; the file names already carry their paths.
    for (const auto& entry : zip.entries) {
        if (!entry.isFile) continue;
        if (entry.name == kDocumentPart) {
            writer.addFile(entry.name, documentBytes);
        } else if (entry.name == kContentTypesPart) {
            writer.addFile(entry.name, newContentTypes);
        } else if (entry.name == kRelationshipsPart) {
            writer.addFile(entry.name, newRelationships);
        } else {
            writer.addFile(entry.name, entry.data);
        }
    }
    // Written last, under names that ReadKeptImages found free among the package's entries, so no
    // name occurs twice in the new zip.
    for (std::size_t i = 0; i < kept.images.size(); ++i)
        writer.addFile(kMediaFolder + QString::fromStdString(kept.images[i].fileName),
                       kept.bytes[i]);
    if (writer.status() != QZipWriter::NoError)
        return WordPackageEditResult::Failure("The updated report could not be written.");
    // Closing the writer adds the zip's central directory, without which the output is not a
    // usable package, so it has to come before `output` is examined and returned.
    writer.close();
    device.close();
    if (output.isEmpty())
        return WordPackageEditResult::Failure("The updated report came out empty.");
    return {output, {}, true, static_cast<std::int32_t>(kept.images.size())};
}

}  // namespace

WordPackageEditResult AppendContentToWordPackage(const QByteArray& package,
                                                 const WordReportContent& content,
                                                 const KeyImageReader& readKeyImage) {
    try {
        return AppendContent(package, content, readKeyImage);
    } catch (...) {
        // A throwing key-image reader or an allocation failure must not take the report down.
        return WordPackageEditResult::Failure("The updated report could not be assembled.");
    }
}

}  // namespace velk
