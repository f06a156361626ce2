/*
 * Edits the relationships and content types of a package as text, keeping what is already there.
 * HighestRelationshipNumber gives the number that new ids should exceed, InsertRelationships adds
 * the finished elements, and EnsurePngContentType parses the XML first to decide whether an entry
 * is needed. Both insertions share InsertBeforeLast, which looks for the literal end tag.
 */
#include "report/PackageMetadataEdit.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>

namespace velk {
namespace {

std::optional<std::string> InsertBeforeLast(const std::string& text, const std::string& endTag,
                                            const std::string& insert) {
    if (text.size() < endTag.size()) return std::nullopt;
    // Searching from the back passes over an earlier copy of the tag, such as one in a comment; a
    // prefixed end tag does not match.
    const std::size_t at = text.rfind(endTag);
    if (at == std::string::npos) return std::nullopt;
    std::string out = text;
    out.insert(at, insert);
    return out;
}

// Nothing for malformed XML; otherwise whether a Default element declares the png extension.
std::optional<bool> DeclaresPngDefault(const std::string& contentTypes) {
    // The array borrows the string's bytes, so contentTypes must live as long as the reader.
    QXmlStreamReader xml(
        QByteArray::fromRawData(contentTypes.data(), static_cast<qsizetype>(contentTypes.size())));
    bool found = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"Default") continue;
        if (xml.attributes()
                .value(QLatin1String("Extension"))
                .compare(u"png", Qt::CaseInsensitive) == 0)
            found = true;
    }
    if (xml.hasError()) return std::nullopt;
    return found;
}

}  // namespace

std::uint32_t HighestRelationshipNumber(const std::string& relationships) {
    static constexpr char marker[] = "\"rId";
    std::uint32_t highest = 0;
    std::size_t at = relationships.find(marker);
    while (at != std::string::npos) {
        // Four is the marker's length, quote included. For rId12 the value goes from 1 to 12; rIdA
        // has no digits and is ignored.
        std::size_t i = at + 4;
        std::uint32_t value = 0;
        bool digits = false;
        while (i < relationships.size() && relationships[i] >= '0' && relationships[i] <= '9') {
            value = value * 10u + static_cast<std::uint32_t>(relationships[i] - '0');
            digits = true;
            ++i;
        }
        if (digits) highest = std::max(highest, value);
        at = relationships.find(marker, at + 4);
    }
    return highest;
}

std::optional<std::string> InsertRelationships(const std::string& relationships,
                                               const std::string& fragment) {
    if (fragment.empty()) return std::nullopt;
    return InsertBeforeLast(relationships, "</Relationships>", fragment);
}

std::optional<std::string> EnsurePngContentType(const std::string& contentTypes) {
    const auto declared = DeclaresPngDefault(contentTypes);
    if (!declared) return std::nullopt;
    if (*declared) return contentTypes;
    return InsertBeforeLast(contentTypes, "</Types>",
                            "<Default Extension=\"png\" ContentType=\"image/png\"/>");
}

}  // namespace velk
