/*
 * Builds the WordprocessingML for a report's findings, measurements and key images by joining
 * strings, escaping titles, cells, captions and file names on the way. BuildReportBodyXml puts the
 * parts in order and numbers the pictures, while BuildImageRelationshipsXml makes the matching
 * relationship entries. Both must be given the same image list and first relationship number, and
 * both skip images for which PictureExtent finds no size, which keeps the ids in step.
 */
#include "report/ReportBodyMarkup.h"

#include <optional>
#include <utility>

#include "report/EscapeXml.h"

namespace velk {
namespace {

constexpr char kDrawingMainNs[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr char kPictureNs[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr char kImageRelationshipType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
// 6 * 914400; an image 576 pixels wide just fits.
constexpr std::int64_t kMaxWidthEmu = 5486400;  // six inches

std::int64_t PixelsToEmu(std::int32_t pixels) {
    if (pixels <= 0) return 0;
    // One pixel is 9525 EMU; the largest 32-bit count gives about 2e13, which needs the 64-bit
    // result.
    return static_cast<std::int64_t>(pixels / 96.0 * 914400.0);
}

// Extent in EMU at 96 pixels per inch, scaled down to six inches wide; nothing when empty.
std::optional<std::pair<std::int64_t, std::int64_t>> PictureExtent(const KeyImage& image) {
    std::int64_t cx = PixelsToEmu(image.width);
    std::int64_t cy = PixelsToEmu(image.height);
    // 1152 by 768 pixels is 10972800 by 7315200 EMU and is halved to 5486400 by 3657600. Height
    // has no limit of its own.
    if (cx >= 1 && cy >= 1 && cx > kMaxWidthEmu) {
        cy = static_cast<std::int64_t>(static_cast<double>(kMaxWidthEmu) / static_cast<double>(cx) *
                                       static_cast<double>(cy));
        cx = kMaxWidthEmu;
    }
    // Tested after scaling because a very flat image can lose its height: 6000000 by 1 pixels
    // scales to 0.91 EMU, cut to 0.
    if (cx < 1 || cy < 1) return std::nullopt;
    return std::make_pair(cx, cy);
}

std::string TableXml(const std::vector<std::string>& header,
                     const std::vector<std::vector<std::string>>& rows) {
    // TableStartXml leaves w:tbl open and this function closes it. Data rows go through the header
    // row builder with bold off.
    std::string xml = TableStartXml() + TableHeaderRowXml(header, true);
    for (const auto& row : rows) xml += TableHeaderRowXml(row, false);
    return xml + "</w:tbl>";
}

}  // namespace

std::string BuildParagraphXml(const std::string& text, const std::string& styleId) {
    std::string xml = "<w:p><w:pPr>";
    if (!styleId.empty()) xml += "<w:pStyle w:val=\"" + EscapeXml(styleId) + "\"/>";
    return xml + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + EscapeXml(text) +
           "</w:t></w:r></w:p>";
}

std::string TableStartXml() {
    // The borders are set directly, so the grid shows even in a document that has no TableGrid
    // style.
    return "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
           "<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\" w:color=\"999999\"/>"
           "<w:left w:val=\"single\" w:sz=\"4\" w:color=\"999999\"/>"
           "<w:bottom w:val=\"single\" w:sz=\"4\" w:color=\"999999\"/>"
           "<w:right w:val=\"single\" w:sz=\"4\" w:color=\"999999\"/>"
           "<w:insideH w:val=\"single\" w:sz=\"4\" w:color=\"CCCCCC\"/>"
           "<w:insideV w:val=\"single\" w:sz=\"4\" w:color=\"CCCCCC\"/>"
           "</w:tblBorders></w:tblPr>";
}

std::string TableHeaderRowXml(const std::vector<std::string>& cells, bool bold) {
    std::string xml = "<w:tr>";
    for (const auto& cell : cells) {
        // The paragraph is written for an empty cell as well, since w:tc must contain one.
        xml += "<w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p><w:r>";
        if (bold) xml += "<w:rPr><w:b/></w:rPr>";
        xml += "<w:t xml:space=\"preserve\">" + EscapeXml(cell) + "</w:t></w:r></w:p></w:tc>";
    }
    return xml + "</w:tr>";
}

std::string BuildFindingsTableXml(const std::vector<FindingRow>& rows) {
    if (rows.empty()) return {};
    std::vector<std::vector<std::string>> cells;
    // The order must follow the headings below, as cells meet their columns by position alone.
    for (const auto& row : rows) cells.push_back({row.site, row.finding, row.note});
    return TableXml({"Site", "Finding", "Note"}, cells);
}

std::string BuildMeasurementsTableXml(const std::vector<MeasurementRow>& rows) {
    if (rows.empty()) return {};
    std::vector<std::vector<std::string>> cells;
    for (const auto& row : rows)
        cells.push_back({row.number, row.measurement, row.value, row.view});
    return TableXml({"#", "Measurement", "Value", "View"}, cells);
}

std::string BuildKeyImageDrawingXml(const KeyImage& image, const std::string& relationshipId,
                                    std::uint32_t drawingNumber, std::uint32_t drawingId) {
    const auto extent = PictureExtent(image);
    if (!extent || relationshipId.empty()) return {};
    const std::string cx = std::to_string(extent->first);
    const std::string cy = std::to_string(extent->second);
    const std::string id = std::to_string(drawingId);
    // The a and pic prefixes are declared in place, so the host root need not supply them. The
    // extent is written twice, for the inline frame and for the picture itself. relationshipId
    // goes in unescaped, so it must already be plain attribute text.
    std::string xml =
        "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
        "<wp:extent cx=\"" +
        cx + "\" cy=\"" + cy + "\"/><wp:docPr id=\"" + id + "\" name=\"Key image " +
        std::to_string(drawingNumber) + "\" descr=\"" + EscapeXml(image.caption) +
        "\"/><a:graphic xmlns:a=\"" + kDrawingMainNs + "\"><a:graphicData uri=\"" + kPictureNs +
        "\"><pic:pic xmlns:pic=\"" + kPictureNs + "\"><pic:nvPicPr><pic:cNvPr id=\"" + id +
        "\" name=\"" + EscapeXml(image.fileName) +
        "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + relationshipId +
        "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
        cx + "\" cy=\"" + cy +
        "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    // The caption already serves as alternative text above; this adds it visibly under the
    // picture.
    if (!image.caption.empty()) xml += BuildParagraphXml(image.caption, "Caption");
    return xml;
}

std::string BuildImageRelationshipsXml(const std::vector<KeyImage>& images,
                                       std::uint32_t firstRelationship) {
    std::string xml;
    std::uint32_t number = firstRelationship;
    for (const auto& image : images) {
        if (!PictureExtent(image)) continue;
        // With firstRelationship 5 and a second image of width 0, the first and third become rId5
        // and rId6, the ids BuildReportBodyXml refers to.
        xml += "<Relationship Id=\"rId" + std::to_string(number++) + "\" Type=\"" +
               kImageRelationshipType + "\" Target=\"media/" + EscapeXml(image.fileName) + "\"/>";
    }
    return xml;
}

std::string BuildReportBodyXml(const WordReportContent& content, std::uint32_t firstRelationship,
                               std::uint32_t firstDrawingId) {
    // A title or subtitle alone does not count as content.
    if (content.findings.empty() && content.measurements.empty() && content.keyImages.empty())
        return {};
    std::string xml;
    if (!content.title.empty()) xml += BuildParagraphXml(content.title, "Heading1");
    if (!content.subtitle.empty()) xml += BuildParagraphXml(content.subtitle, "");
    if (!content.findings.empty())
        xml += BuildParagraphXml("Findings", "Heading2") + BuildFindingsTableXml(content.findings);
    if (!content.measurements.empty())
        xml += BuildParagraphXml("Measurements", "Heading2") +
               BuildMeasurementsTableXml(content.measurements);
    if (!content.keyImages.empty()) {
        xml += BuildParagraphXml("Key images", "Heading2");
        // Counts pictures written, not images seen, and drives all three numbers: with
        // firstRelationship 5 and firstDrawingId 10, the second picture gets rId6, the name "Key
        // image 2" and drawing id 11.
        std::uint32_t emitted = 0;
        for (const auto& image : content.keyImages) {
            const std::string picture =
                BuildKeyImageDrawingXml(image, "rId" + std::to_string(firstRelationship + emitted),
                                        emitted + 1, firstDrawingId + emitted);
            if (picture.empty()) continue;
            xml += picture;
            ++emitted;
        }
    }
    return xml;
}

}  // namespace velk
