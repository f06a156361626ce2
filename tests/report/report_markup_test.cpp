/*
 * Pins the markup generated for a report, from the escaping of single strings up to the whole
 * body. Most results are compared byte for byte, so even a new attribute order needs a change
 * here. The body and the relationships are built by separate calls that agree only if both start
 * from the same number and leave out the same pictures; the last tests hold them to that.
 */
#include <gtest/gtest.h>

#include "report/EscapeXml.h"
#include "report/ReportBodyMarkup.h"

namespace velk {
namespace {

TEST(EscapeXmlTest, EscapesMarkupAndDropsWhatXmlCannotCarry) {
    // The NUL case passes a length because a plain literal would end at the first NUL. Its 12
    // bytes include the literal's own terminator, which is dropped as well. The breaks before "b"
    // and "c" are needed, since a hex escape would otherwise take those letters as further digits.
    const std::pair<std::string, std::string> cases[] = {
        {"a & b < c > d \" e ' f", "a &amp; b &lt; c &gt; d &quot; e &apos; f"},
        {"tab\tlf\ncr\r", "tab\tlf\ncr\r"},
        {std::string("nul\0vt\vesc\x1b", 12), "nulvtesc"},
        {"del\x7f", "del\x7f"},
        {"\xc3\xa9 \xc2\xb7 \xe2\x82\xac \xf0\x9f\xa6\xb7",
         "\xc3\xa9 \xc2\xb7 \xe2\x82\xac \xf0\x9f\xa6\xb7"},
        {"a\xef\xbf\xbe"
         "b\xef\xbf\xbf"
         "c",
         "abc"},  // U+FFFE, U+FFFF
        {"x\xef\xbf\xbd"
         "y",
         "x\xef\xbf\xbd"
         "y"},  // U+FFFD stays
        {"s\xed\xa0\x80"
         "t",
         "st"},                    // an encoded surrogate
        {"\xef\xbf", "\xef\xbf"},  // a cut sequence is left alone
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(EscapeXml(text), escaped) << text;
}

TEST(ReportMarkupTest, ParagraphsAndTablesAreByteExact) {
    EXPECT_EQ(BuildParagraphXml("A & B", "Heading1"),
              "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t "
              "xml:space=\"preserve\">A &amp; B</w:t></w:r></w:p>");
    // An empty style name leaves out w:pStyle but keeps the empty w:pPr.
    EXPECT_EQ(BuildParagraphXml("plain", ""),
              "<w:p><w:pPr></w:pPr><w:r><w:t xml:space=\"preserve\">plain</w:t></w:r></w:p>");
    // The table expectations below call TableStartXml() themselves, so this length is the one
    // value here that does not depend on it. A change to the table's opening markup needs a new
    // number.
    EXPECT_EQ(TableStartXml().size(), 425u);
    EXPECT_EQ(TableHeaderRowXml({"#"}, true),
              "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p><w:r><w:rPr>"
              "<w:b/></w:rPr><w:t xml:space=\"preserve\">#</w:t></w:r></w:p></w:tc></w:tr>");
    // Despite its name the function builds data rows too: the flag only decides whether the runs
    // are bold.
    EXPECT_EQ(TableHeaderRowXml({"a", "<b>"}, false),
              "<w:tr><w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p><w:r><w:t "
              "xml:space=\"preserve\">a</w:t></w:r></w:p></w:tc><w:tc><w:tcPr><w:tcW w:w=\"0\" "
              "w:type=\"auto\"/></w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">&lt;b&gt;</w:t>"
              "</w:r></w:p></w:tc></w:tr>");
    EXPECT_EQ(BuildFindingsTableXml({{"11", "Caries", "it's \"deep\"\v"}}),
              TableStartXml() + TableHeaderRowXml({"Site", "Finding", "Note"}, true) +
                  TableHeaderRowXml({"11", "Caries", "it's \"deep\""}, false) + "</w:tbl>");
    // The comparison above escapes both sides with the same code, so the entity is also looked for
    // literally.
    EXPECT_NE(BuildFindingsTableXml({{"11", "Caries", "it's"}}).find("it&apos;s"),
              std::string::npos);
    // Without rows there is no table at all, not one with just a header.
    EXPECT_EQ(BuildFindingsTableXml({}), "");
    EXPECT_EQ(BuildMeasurementsTableXml({}), "");
}

TEST(ReportMarkupTest, BodyHoldsOnlyTheSectionsWithContent) {
    WordReportContent content;
    content.title = "Findings, measurements and key images";
    content.subtitle = "Doe";
    // A title and subtitle alone do not count as content. The empty result matters because
    // InsertBeforeBodyEnd refuses an empty fragment.
    EXPECT_EQ(BuildReportBodyXml(content, 1), "");
    content.measurements = {{"1", "length", "12.5 mm", "Axial"}};
    EXPECT_EQ(BuildReportBodyXml(content, 1),
              BuildParagraphXml(content.title, "Heading1") + BuildParagraphXml("Doe", "") +
                  BuildParagraphXml("Measurements", "Heading2") + TableStartXml() +
                  TableHeaderRowXml({"#", "Measurement", "Value", "View"}, true) +
                  TableHeaderRowXml({"1", "length", "12.5 mm", "Axial"}, false) + "</w:tbl>");
}

TEST(ReportMarkupTest, KeyImageDrawingIsByteExact) {
    // At 96 pixels per inch a pixel is 914400 / 96 = 9525 units, so 400 by 300 gives 3810000 by
    // 2857500. The size is written twice, in wp:extent and a:ext. The caption also serves as the
    // picture's description and is escaped in both places.
    const KeyImage image{"key-1.png", "Axial \xc2\xb7 <1>", 400, 300};
    EXPECT_EQ(
        BuildKeyImageDrawingXml(image, "rId9", 1, 1),
        "<w:p><w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
        "<wp:extent cx=\"3810000\" cy=\"2857500\"/><wp:docPr id=\"1\" name=\"Key image 1\" "
        "descr=\"Axial \xc2\xb7 &lt;1&gt;\"/><a:graphic "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
        "<pic:cNvPr id=\"1\" name=\"key-1.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
        "<a:blip r:embed=\"rId9\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr>"
        "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"3810000\" cy=\"2857500\"/></a:xfrm>"
        "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r></w:p>"
        "<w:p><w:pPr><w:pStyle w:val=\"Caption\"/></w:pPr><w:r><w:t xml:space=\"preserve\">"
        "Axial \xc2\xb7 &lt;1&gt;</w:t></w:r></w:p>");
    // The number 9 yields the same rId9 that the drawing embeds. The target is relative to the
    // word folder.
    EXPECT_EQ(BuildImageRelationshipsXml({image}, 9),
              "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/image\" Target=\"media/key-1.png\"/>");
}

TEST(ReportMarkupTest, PictureExtentsFollowTheFloatingPointOrder) {
    struct Case {
        int width, height;
        const char* extent;  // empty: no picture
    };
    // Exact arithmetic would give 13 * 9525 = 123825 for the first height. The expected value is
    // one less, as when a floating-point result just below the whole number is cut off, so
    // reordering the calculation can break this case. A width of 576 is exactly the limit of
    // 5486400 and is not scaled; 800 is, and the height follows: 600 * 5486400 / 800 = 4114800.
    const Case cases[] = {
        {1, 13, "cx=\"9525\" cy=\"123824\""},
        {576, 1, "cx=\"5486400\" cy=\"9525\""},
        {800, 600, "cx=\"5486400\" cy=\"4114800\""},
        {0, 10, ""},
        {10, -1, ""},
    };
    for (const auto& c : cases) {
        const std::string xml =
            BuildKeyImageDrawingXml({"k.png", "", c.width, c.height}, "rId1", 1, 1);
        if (*c.extent == '\0') {
            EXPECT_EQ(xml, "") << c.width << "x" << c.height;
            // A picture that is not drawn must not leave a relationship behind either.
            EXPECT_EQ(BuildImageRelationshipsXml({{"k.png", "", c.width, c.height}}, 1), "");
        } else {
            EXPECT_NE(xml.find(std::string("<wp:extent ") + c.extent + "/>"), std::string::npos)
                << c.width << "x" << c.height;
        }
    }
    // The size is valid here; the empty relationship id alone suppresses the drawing.
    EXPECT_EQ(BuildKeyImageDrawingXml({"k.png", "", 4, 4}, "", 1, 1), "");
}

TEST(ReportMarkupTest, PicturesNumberTheirIdsFromTheGivenStarts) {
    WordReportContent content;
    content.title = "T";
    // The second picture has no width and is skipped without using up a number. The third
    // therefore becomes "Key image 2" with drawing id 8 and rId10.
    content.keyImages = {
        {"key-1.png", "first", 800, 600}, {"key-2.png", "", 0, 300}, {"key-3.png", "", 400, 300}};
    // Relationship numbers start at 9 and drawing ids at 7.
    const std::string xml = BuildReportBodyXml(content, 9, 7);
    EXPECT_NE(xml.find("<wp:docPr id=\"7\" name=\"Key image 1\" descr=\"first\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<wp:docPr id=\"8\" name=\"Key image 2\" descr=\"\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<a:blip r:embed=\"rId9\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<a:blip r:embed=\"rId10\"/>"), std::string::npos);
    EXPECT_EQ(xml.find("rId11"), std::string::npos);
    EXPECT_NE(xml.find("cx=\"5486400\" cy=\"4114800\""), std::string::npos);
    EXPECT_NE(xml.find("cx=\"3810000\" cy=\"2857500\""), std::string::npos);
    EXPECT_EQ(xml.find("Caption\"/></w:pPr><w:r><w:t xml:space=\"preserve\"></w:t>"),
              std::string::npos);  // no caption paragraph for an empty caption
    // The same picture has to be skipped here. If it took rId10, the body's second drawing would
    // show key-2.png in place of key-3.png.
    EXPECT_EQ(BuildImageRelationshipsXml(content.keyImages, 9),
              "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
              "2006/relationships/image\" Target=\"media/key-1.png\"/><Relationship Id=\"rId10\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
              "Target=\"media/key-3.png\"/>");
}

}  // namespace
}  // namespace velk
