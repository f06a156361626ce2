/*
 * Splices markup into a WordprocessingML document without re-serialising it. ParseDocumentShape
 * reads the XML once, noting byte positions, namespace bindings and the highest drawing id;
 * InsertBeforeBodyEnd then cuts the original text at those positions, and HighestDrawingId takes
 * its number from the same kind of pass. OffsetMap links the two views, since the reader works on
 * decoded UTF-16 text and the cuts are made in UTF-8 bytes.
 */
#include "report/MainDocumentEdit.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>

namespace velk {
namespace {

const QString kWordNs =
    QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

struct RequiredPrefix {
    const char* prefix;
    const char* uri;
};
// Prefixes the inserted markup takes from its surroundings; the picture markup declares a and pic
// on its own elements.
constexpr RequiredPrefix kFragmentPrefixes[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
};

// Where things are in the document, as byte offsets into the original text.
struct DocumentShape {
    std::size_t rootNameEnd = 0;          // just after the root element's name
    std::size_t insertAt = 0;             // before the final body w:sectPr, else before </w:body>
    std::map<QString, QString> prefixes;  // declared on the root, overridden by the body
    std::uint32_t highestDrawingId = 0;
};

// The reader counts offsets in UTF-16 units of the decoded text; edits need bytes.
class OffsetMap {
public:
    // Keeps a reference to the text, which must outlive the map; base is the length of a skipped
    // byte order mark, 0 or 3.
    OffsetMap(const QString& text, std::size_t base) : text_(text), base_(base) {}
    std::size_t Bytes(qsizetype units) const {
        // Re-encodes everything before the position to count it: one unit holding "é" gives 2
        // bytes, plus base.
        return base_ + static_cast<std::size_t>(QStringView(text_).left(units).toUtf8().size());
    }
    // The '<' that opens the tag the reader has just finished; '<' cannot occur inside a tag.
    qsizetype TagStart(qint64 offsetAfterTag) const {
        return text_.lastIndexOf(u'<', static_cast<qsizetype>(offsetAfterTag) - 1);
    }

private:
    const QString& text_;
    std::size_t base_;
};

void AddDeclarations(const QXmlStreamReader& xml, std::map<QString, QString>& prefixes) {
    for (const auto& declaration : xml.namespaceDeclarations())
        prefixes[declaration.prefix().toString()] = declaration.namespaceUri().toString();
}

std::optional<DocumentShape> ParseDocumentShape(const std::string& document) {
    std::size_t base = 0;
    if (document.compare(0, 3, "\xEF\xBB\xBF") == 0) base = 3;
    // The mark is already skipped by hand, and this flag keeps the decoder from dropping another
    // one, which would shift the offsets.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder(
        QByteArrayView(document.data() + base, static_cast<qsizetype>(document.size() - base)));
    // Replacement characters for bad bytes could re-encode to a different length and make the
    // offsets wrong.
    if (decoder.hasError()) return std::nullopt;

    const OffsetMap offsets(text, base);
    QXmlStreamReader xml(text);
    DocumentShape shape;
    int depth = 0;
    bool sawBody = false;
    bool inBody = false;
    qsizetype lastChildStart = -1;
    bool lastChildIsSectPr = false;
    std::map<QString, QString> rootPrefixes;
    std::map<QString, QString> bodyPrefixes;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                const qsizetype start = offsets.TagStart(xml.characterOffset());
                // For a w:document tag opening at 0 this is 0 + 1 + 10 = 11, so a declaration that
                // starts with a space fits there whatever follows the name.
                shape.rootNameEnd = offsets.Bytes(start + 1 + xml.qualifiedName().size());
                AddDeclarations(xml, rootPrefixes);
            } else if (depth == 2 && xml.namespaceUri() == kWordNs && xml.name() == u"body") {
                inBody = true;
                sawBody = true;
                lastChildStart = -1;
                bodyPrefixes.clear();
                AddDeclarations(xml, bodyPrefixes);
            } else if (depth == 3 && inBody) {
                // Each direct child overwrites the one before, so at the body's end tag these two
                // describe the final child; a sectPr nested in a paragraph is deeper and does not
                // count.
                lastChildStart = offsets.TagStart(xml.characterOffset());
                lastChildIsSectPr = xml.namespaceUri() == kWordNs && xml.name() == u"sectPr";
            }
            // Checked at every depth and by local name alone; a missing, negative or too large id
            // is passed over.
            if (xml.name() == u"docPr") {
                bool ok = false;
                const uint id = xml.attributes().value(QLatin1String("id")).toUInt(&ok);
                if (ok)
                    shape.highestDrawingId = std::max<std::uint32_t>(shape.highestDrawingId, id);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Depth is lowered after this test, so 2 still means that a child of the root is
            // closing.
            if (depth == 2 && inBody) {
                const qsizetype endTag = offsets.TagStart(xml.characterOffset());
                shape.insertAt = offsets.Bytes(
                    lastChildStart >= 0 && lastChildIsSectPr ? lastChildStart : endTag);
                inBody = false;
            }
            --depth;
        }
    }
    if (xml.hasError() || !sawBody) return std::nullopt;
    shape.prefixes = rootPrefixes;
    // Body bindings win because the fragment is inserted inside the body and its prefixes resolve
    // there.
    for (const auto& [prefix, uri] : bodyPrefixes) shape.prefixes[prefix] = uri;
    return shape;
}

}  // namespace

std::optional<std::string> InsertBeforeBodyEnd(const std::string& document,
                                               const std::string& fragment) {
    if (fragment.empty()) return std::nullopt;
    const auto shape = ParseDocumentShape(document);
    if (!shape) return std::nullopt;
    std::string declarations;
    for (const auto& [prefix, uri] : kFragmentPrefixes) {
        const auto found = shape->prefixes.find(QString::fromLatin1(prefix));
        if (found == shape->prefixes.end()) {
            declarations += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
        } else if (found->second != QLatin1String(uri)) {
            // Rebinding a prefix could change the meaning of the document's own markup, so the
            // edit is given up.
            return std::nullopt;
        }
    }
    std::string out;
    out.reserve(document.size() + declarations.size() + fragment.size());
    out.append(document, 0, shape->rootNameEnd);
    out += declarations;
    out.append(document, shape->rootNameEnd, shape->insertAt - shape->rootNameEnd);
    out += fragment;
    out.append(document, shape->insertAt);
    return out;
}

std::uint32_t HighestDrawingId(const std::string& document) {
    const auto shape = ParseDocumentShape(document);
    return shape ? shape->highestDrawingId : 0;
}

}  // namespace velk
