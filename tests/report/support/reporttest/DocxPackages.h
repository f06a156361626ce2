/*
 * Builds Word packages in memory for the report tests. The string helpers make single parts,
 * TemplateEntries gathers them into an ordered list of names and bytes, and ZipOf or ZipCommandOf
 * turns that list into an archive. PngOf supplies pictures and RunProgram starts outside tools.
 * The zip writer comes from a private Qt header, which carries no promise of compatibility between
 * Qt versions.
 */
#pragma once

#include <QtGui/private/qzipwriter_p.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/TempDir.h"

namespace velk::test {

using PackageEntries = std::vector<std::pair<QString, QByteArray>>;

// Starts with a space because DocumentXml pastes it straight after the element name.
inline const char* const kDocumentNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// Both arguments go in unescaped and unchecked, so a test can also build a document with missing
// prefixes or broken markup.
inline QByteArray DocumentXml(const std::string& rootAttributes, const std::string& body) {
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document" +
        rootAttributes + "><w:body>" + body + "</w:body></w:document>");
}

// Ends with the body's own section properties, so appended content has to land between the
// paragraph and w:sectPr.
inline const char* const kTemplateBody =
    "<w:p><w:r><w:t>Template text</w:t></w:r></w:p>"
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";

// No png default is declared, so a template without extra makes the editor add one.
inline QByteArray ContentTypesXml(const std::string& extra = {}) {
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
        "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>" +
        extra + "</Types>");
}

// Even when empty, the root is written with separate start and end tags; InsertRelationships needs
// the end tag and refuses a self-closed root.
inline QByteArray RelationshipsXml(const std::string& relationships = {}) {
    return QByteArray::fromStdString(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
        relationships + "</Relationships>");
}

// Ids are scoped to their part, so this rId1 does not clash with an rId1 in the document's
// relationships.
inline const char* const kPackageRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// The smallest package Word and LibreOffice open: content types, the package relationships,
// the main document and its (empty) relationships.
inline PackageEntries TemplateEntries(const QByteArray& document) {
    return {{"[Content_Types].xml", ContentTypesXml()},
            {"_rels/.rels", kPackageRelationships},
            {"word/document.xml", document},
            {"word/_rels/document.xml.rels", RelationshipsXml()}};
}

// Here the root already declares w, wp and r, so the editor has no prefix to add.
inline PackageEntries MinimalTemplateEntries() {
    return TemplateEntries(DocumentXml(kDocumentNamespaces, kTemplateBody));
}

// Folders are written first, then the entries in list order. Names are not checked for duplicates.
inline QByteArray ZipOf(const PackageEntries& entries, const std::vector<QString>& folders = {},
                        QZipWriter::CompressionPolicy policy = QZipWriter::AlwaysCompress) {
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    QZipWriter writer(&device);
    writer.setCompressionPolicy(policy);
    for (const auto& folder : folders) writer.addDirectory(folder);
    for (const auto& [name, data] : entries) writer.addFile(name, data);
    // Closing writes the central directory, without which the bytes are not a readable zip, so it
    // must come before the return.
    writer.close();
    return bytes;
}

inline QByteArray PngOf(int width, int height, QRgb colour) {
    // This format has no alpha channel, so the picture is opaque whatever alpha the colour
    // carries. A zero or negative size makes a null image, which is not saved, and the result is
    // then empty.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    image.save(&device, "PNG");
    return bytes;
}

// Runs a program to its end (no shell); its exit code, or -1 when it did not finish in time.
inline int RunProgram(
    const QString& program, const QStringList& arguments,
    const std::filesystem::path& workingDirectory, int timeoutMs = 30000,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(workingDirectory.string()));
    process.setProcessEnvironment(environment);
    // Error output appears in the test log, while standard output is captured and dropped.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // Also false when the program could not be started, so a missing tool gives -1 like a timeout.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();  // our own child, by its handle
        // Waits for the killed child to end before the QProcess is destroyed.
        process.waitForFinished(5000);
        return -1;
    }
    // After a crash the exit code means nothing, hence -1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Writes the entries as files and packs them with the zip command and the given options, so
// that fixtures carry what Qt's writer never produces (zip64 records, bzip2 entries).
inline QByteArray ZipCommandOf(const PackageEntries& entries, const QStringList& options) {
    TempDir dir;
    QStringList arguments = options;
    // The options stand before the archive name because zip takes its first plain argument as the
    // archive. The archive lies one level above the packed files.
    arguments << "-q"
              << "-X"
              << "../package.zip";
    for (const auto& [name, data] : entries) {
        WriteFileText(dir / "files" / name.toStdString(), data.toStdString());
        arguments << name;
    }
    // Running inside the files folder makes the relative paths, such as word/document.xml, the
    // entry names. On failure the result is empty, which callers have to check for.
    if (RunProgram("zip", arguments, dir / "files") != 0) return {};
    return QByteArray::fromStdString(ReadFileText(dir / "package.zip"));
}

}  // namespace velk::test
