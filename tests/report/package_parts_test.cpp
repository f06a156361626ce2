/*
 * Tests the text edits that make room for a report in a package: the main document gains a
 * fragment, the relationships part gains entries and the content types gain a png default. Most
 * expectations compare whole strings, so they also prove that bytes around the insertion stay as
 * they were. Edits that cannot be made return no value, while the two functions that look for the
 * highest number in use return 0 when they find none.
 */
#include <gtest/gtest.h>

#include "report/MainDocumentEdit.h"
#include "report/PackageMetadataEdit.h"

namespace velk {
namespace {

const std::string kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const std::string kWp =
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"";
const std::string kR =
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
// The leading space is needed because Doc pastes its attributes straight after the element name.
// The definition must stay below the three strings it joins, as they are initialised in this
// order.
const std::string kAll = " " + kW + " " + kWp + " " + kR;

// attributes must be empty or start with a space. The CRLF line ends are deliberate test data: an
// edit that rewrote the document through an XML parser would turn them into plain LF.
std::string Doc(const std::string& attributes, const std::string& body) {
    return "<?xml version=\"1.0\"?>\r\n<w:document" + attributes + ">\r\n<w:body>" + body +
           "</w:body></w:document>";
}

TEST(InsertBeforeBodyEndTest, PlacesTheFragmentBeforeTheBodysOwnFinalSectionProperties) {
    const std::string frag = "<w:p/>";
    const std::string finalSect = "<w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr>";
    // A tracked change nests an old w:sectPr inside the current one. The fragment must go before
    // the outer element, so searching for the last w:sectPr start tag would land in the wrong
    // place.
    const std::string changedSect =
        "<w:sectPr><w:pgSz w:w=\"1\"/><w:sectPrChange w:id=\"1\"><w:sectPr/></w:sectPrChange>"
        "</w:sectPr>";
    // This section break belongs to a paragraph, not to the body, and must not be taken for the
    // final one.
    const std::string innerSect = "<w:p><w:pPr><w:sectPr><w:cols/></w:sectPr></w:pPr></w:p>";
    struct Case {
        const char* label;
        std::string body;
        std::string expected;
    };
    // The non-ASCII case separates byte offsets from character offsets: its first character is two
    // bytes but one UTF-16 unit, its second is four bytes and two units. In the last case the bare
    // > is legal inside an attribute value and does not end the tag.
    const Case cases[] = {
        {"final sectPr", "<w:p>x</w:p>" + finalSect, "<w:p>x</w:p>" + frag + finalSect},
        {"no sectPr", "<w:p>x</w:p>", "<w:p>x</w:p>" + frag},
        {"empty body", "", frag},
        {"nested sectPr only", innerSect, innerSect + frag},
        {"nested and final", innerSect + finalSect, innerSect + frag + finalSect},
        {"sectPrChange", "<w:p/>" + changedSect, "<w:p/>" + frag + changedSect},
        {"non-ASCII and CRLF", "<w:p>\xc3\xa9\r\n\xf0\x9f\xa6\xb7</w:p>\r\n" + finalSect + "\r\n",
         "<w:p>\xc3\xa9\r\n\xf0\x9f\xa6\xb7</w:p>\r\n" + frag + finalSect + "\r\n"},
        {"attribute holding >", "<w:p w:x=\"a>b\"/>" + finalSect,
         "<w:p w:x=\"a>b\"/>" + frag + finalSect},
    };
    for (const auto& c : cases) {
        const auto out = InsertBeforeBodyEnd(Doc(kAll, c.body), frag);
        ASSERT_TRUE(out.has_value()) << c.label;
        EXPECT_EQ(*out, Doc(kAll, c.expected)) << c.label;
    }
    // The byte order mark stays in front, and its three bytes must be counted when the insertion
    // point is worked out.
    const std::string bom = "\xEF\xBB\xBF" + Doc(kAll, "<w:p>\xc3\xa9</w:p>" + finalSect);
    EXPECT_EQ(InsertBeforeBodyEnd(bom, frag),
              "\xEF\xBB\xBF" + Doc(kAll, "<w:p>\xc3\xa9</w:p>" + frag + finalSect));
}

TEST(InsertBeforeBodyEndTest, DeclaresTheFragmentsPrefixesTheRootLacks) {
    // Missing declarations go directly after the element name, ahead of the existing attributes,
    // in the order w, wp, r.
    EXPECT_EQ(InsertBeforeBodyEnd(Doc(" " + kW, "<w:p/>"), "<w:p/>"),
              Doc(" " + kWp + " " + kR + " " + kW, "<w:p/><w:p/>"));
    // A document bound to another prefix still gets the one the fragment writes.
    const std::string other =
        "<?xml version=\"1.0\"?><x:document "
        "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:body>"
        "<x:sectPr/></x:body></x:document>";
    // The body and its section properties are recognised by namespace, whatever their prefix. The
    // fragment keeps its w prefix, so the root ends up with two prefixes for one namespace, which
    // XML allows.
    const auto out = InsertBeforeBodyEnd(other, "<w:p/>");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "<?xml version=\"1.0\"?><x:document " + kW + " " + kWp + " " + kR +
                        " xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                        "<x:body><w:p/><x:sectPr/></x:body></x:document>");
    // Declarations on the body count as well.
    EXPECT_EQ(InsertBeforeBodyEnd(
                  "<w:document " + kW + "><w:body " + kWp + " " + kR + "></w:body></w:document>",
                  "<w:p/>"),
              "<w:document " + kW + "><w:body " + kWp + " " + kR + "><w:p/></w:body></w:document>");
}

TEST(InsertBeforeBodyEndTest, RefusesWhatItCannotEditSafely) {
    const std::string frag = "<w:p/>";
    // With r bound to another namespace, the fragment's r:embed would change its meaning, and a
    // second declaration on the same element would not be well-formed. The lone end tag shows that
    // finding the text </w:body> is not enough.
    const std::string refused[] = {
        Doc(kAll, "<w:p>"),                             // not well-formed
        "<w:document" + kAll + "><w:p/></w:document>",  // no body
        "<w:document" + kAll + "/>",
        "<w:document" + kAll + "><w:x><w:body/></w:x></w:document>",  // body not under the root
        Doc(" " + kW + " xmlns:r=\"urn:other\"", ""),                 // r bound elsewhere
        Doc(kAll, "<w:p>\xff</w:p>"),                                 // not UTF-8
        "</w:body>",
        "",
    };
    for (const auto& document : refused)
        EXPECT_FALSE(InsertBeforeBodyEnd(document, frag).has_value()) << document;
    // An empty fragment gives no value, not the unchanged document.
    EXPECT_FALSE(InsertBeforeBodyEnd(Doc(kAll, ""), "").has_value());
}

TEST(HighestDrawingIdTest, FindsTheLargestNumericDocPrId) {
    EXPECT_EQ(HighestDrawingId(Doc(kAll, "")), 0u);
    // The largest id is neither first nor last, and the id that is not a number is passed over.
    EXPECT_EQ(HighestDrawingId(Doc(kAll,
                                   "<w:p><wp:docPr id=\"5\"/><wp:docPr id=\"12\"/>"
                                   "<wp:docPr id=\"x\"/><wp:docPr id=\"3\"/></w:p>")),
              12u);
    // A broken document also gives 0, so 0 does not prove that the document has no drawings.
    EXPECT_EQ(HighestDrawingId("<broken"), 0u);
}

TEST(RelationshipNumberTest, TakesTheLargestNumberAfterAQuotedRId) {
    // The search works on plain text, so the rId40 in a Target counts too and the unclosed "rId7
    // is accepted. Counting too high does no harm when the result is used to pick an unused
    // number. 4294967296 is 2 to the power of 32, one more than 32 bits hold.
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"<Relationship Id=\"rId3\"/><Relationship Id=\"rId12\"/>", 12},
        {"<Relationship Id=\"rId3\" Target=\"rId40\"/>", 40},
        {"<Relationship Id=\"rIdX\"/><Relationship Id=\"rId\"/>", 0},
        {"<Relationships/>", 0},
        {"\"rId4294967296", 0},  // wraps like the unsigned value it is
        {"\"rId7", 7},
    };
    for (const auto& [text, highest] : cases)
        EXPECT_EQ(HighestRelationshipNumber(text), highest) << text;
}

TEST(InsertRelationshipsTest, GoesBeforeTheLastEndTag) {
    EXPECT_EQ(InsertRelationships("<Relationships></Relationships>", "<R/>"),
              "<Relationships><R/></Relationships>");
    EXPECT_FALSE(InsertRelationships("<Relationships></Relationships>", "").has_value());
    // A self-closed root has no end tag to insert before.
    EXPECT_FALSE(InsertRelationships("<Relationships/>", "<R/>").has_value());
}

TEST(EnsurePngContentTypeTest, RecognisesAnExistingPngDefaultInAnySpelling) {
    const std::string head =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    // The spellings vary letter case, quote style, attribute order and the spaces around the
    // equals sign. Each must return the text unchanged, because a content types part may declare
    // an extension only once, without regard to case.
    for (const std::string existing :
         {"<Default Extension=\"png\" ContentType=\"image/png\"/>",
          "<Default Extension=\"PNG\" ContentType=\"image/png\"/>",
          "<Default Extension='Png' ContentType='image/png'/>",
          "<Default ContentType=\"image/png\" Extension = \"png\" />"}) {
        const std::string text = head + existing + "</Types>";
        EXPECT_EQ(EnsurePngContentType(text), text) << existing;
    }
    EXPECT_EQ(EnsurePngContentType(
                  head + "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"),
              head +
                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                  "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>");
    // An Override for a png part does not declare the extension.
    EXPECT_EQ(EnsurePngContentType(
                  head + "<Override PartName=\"/a.png\" ContentType=\"image/png\"/></Types>"),
              head +
                  "<Override PartName=\"/a.png\" ContentType=\"image/png\"/>"
                  "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>");
    // All three inputs lack the </Types> end tag that marks the insertion point.
    EXPECT_FALSE(EnsurePngContentType(head).has_value());
    EXPECT_FALSE(EnsurePngContentType("<Types/>").has_value());
    EXPECT_FALSE(EnsurePngContentType("").has_value());
}

}  // namespace
}  // namespace velk
