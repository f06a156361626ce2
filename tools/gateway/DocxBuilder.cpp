/*
 * Builds a small .docx in memory by writing the zip container by hand. BuildDocx makes three XML
 * parts and hands them to Zip, which stores them uncompressed; zlib supplies only the checksum.
 * All numbers go through Put16 and Put32, because zip fields are little-endian whatever the host's
 * byte order.
 */
#include "tools/gateway/DocxBuilder.h"

#include <zlib.h>

#include <cstdint>

namespace velk::gateway {

namespace {

// One archive member; Zip fills in crc and offset on its own copy, so callers give just name and
// data.
struct ZipEntry {
    std::string name;
    std::string data;
    std::uint32_t crc = 0;
    std::uint32_t offset = 0;
};

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

constexpr std::uint32_t kDosTime = 0;
// DOS dates pack years since 1980 from bit 9, the month from bit 5 and the day from bit 0, so this
// is 33. A fixed stamp makes equal input give equal bytes.
constexpr std::uint32_t kDosDate = (1u << 5) | 1u;  // 1980-01-01

// Writes the 26 bytes that local and central headers have in common, so the two cannot disagree.
// The size appears twice because stored data has equal compressed and uncompressed sizes.
void PutCommonHeader(std::string& out, const ZipEntry& e) {
    Put16(out, 20);  // version needed
    Put16(out, 0);   // flags
    Put16(out, 0);   // stored
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, e.crc);
    Put32(out, static_cast<std::uint32_t>(e.data.size()));
    Put32(out, static_cast<std::uint32_t>(e.data.size()));
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, 0);  // extra length
}

std::string Zip(std::vector<ZipEntry> entries) {
    std::string out;
    for (auto& e : entries) {
        e.crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                 static_cast<uInt>(e.data.size())));
        // Must be taken before the signature is written, as the directory points at the start of
        // the local header. The second entry of a document starts at 30 + 19 + the size of the
        // first part, 19 being the length of its name.
        e.offset = static_cast<std::uint32_t>(out.size());
        Put32(out, 0x04034b50);
        PutCommonHeader(out, e);
        out += e.name;
        out += e.data;
    }
    const auto directoryStart = static_cast<std::uint32_t>(out.size());
    for (const auto& e : entries) {
        Put32(out, 0x02014b50);
        Put16(out, 20);  // made by
        PutCommonHeader(out, e);
        Put16(out, 0);  // comment length
        Put16(out, 0);  // disk
        Put16(out, 0);  // internal attributes
        Put32(out, 0);  // external attributes
        Put32(out, e.offset);
        out += e.name;
    }
    // Measured before the end record is appended. For the three parts of BuildDocx it is 3 * 46
    // header bytes plus 47 name bytes, 185 in all.
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);
    return out;
}

// Works in one pass over the input, so the ampersands it adds are not escaped again: "a<b" becomes
// "a&lt;b".
std::string EscapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::string BuildDocx(const std::vector<std::string>& lines) {
    // The Override is needed because the Default for "xml" would type the main part as plain
    // application/xml. Its part name and the relation's Target must both match the entry name
    // passed to Zip.
    const std::string contentTypes =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(</Types>)";
    const std::string relations =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
        R"(</Relationships>)";
    std::string body;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        body += "<w:p><w:r>";
        if (i == 0) body += "<w:rPr><w:b/></w:rPr>";
        body += "<w:t xml:space=\"preserve\">" + EscapeXml(lines[i]) + "</w:t></w:r></w:p>";
    }
    const std::string document =
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
        body + "</w:body></w:document>";
    return Zip({{"[Content_Types].xml", contentTypes},
                {"_rels/.rels", relations},
                {"word/document.xml", document}});
}

}  // namespace velk::gateway
