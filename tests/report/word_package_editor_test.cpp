/*
 * Appends report content to Word packages built in memory and inspects the packages that come
 * back. The helpers vary one aspect of a template at a time, test::ZipOf or test::ZipCommandOf
 * turns the parts into bytes, and AppendContentToWordPackage edits them while fetching images
 * through a KeyImageReader. For a successful edit, test::CheckEditedPackage compares input with
 * output and returns facts such as entry order, drawing ids and image targets, which the tests
 * check against expected values. Failures are compared by their exact message and must leave the
 * result without a package.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "report/WordPackageEditor.h"
#include "reporttest/DocxPackages.h"
#include "reporttest/PackageChecks.h"

namespace velk {
namespace {

using test::PackageEntries;

// Fills each list so that the headings for findings, measurements and key images all appear. The
// ampersand needs escaping in XML, \xc2\xb7 is a middle dot in UTF-8, and the empty finding fields
// and the empty second caption must not stop the edit.
WordReportContent FullContent() {
    WordReportContent content;
    content.title = "Findings, measurements and key images";
    content.subtitle = "Doe \xc2\xb7 20240102 \xc2\xb7 CBCT";
    content.findings = {{"11", "Caries", "distal & deep"}, {"", "Other", ""}};
    content.measurements = {{"1", "length", "12.5 mm", "Axial"}};
    content.keyImages = {{"key-1.png", "Axial \xc2\xb7 slice 1/2", 800, 600},
                         {"key-2.png", "", 400, 300}};
    return content;
}

// The two images differ in size and colour, so swapped bytes would be noticed. Empty bytes for
// another name stand for an image that cannot be read.
KeyImageReader Pngs() {
    return [](const std::string& name) -> QByteArray {
        if (name == "key-1.png") return test::PngOf(8, 6, 0xff2080c0);
        if (name == "key-2.png") return test::PngOf(4, 3, 0xffc08020);
        return {};
    };
}

// Keeps the other template parts as they are, so a case differs only in its document root and
// body.
PackageEntries WithDocument(const std::string& rootAttributes, const std::string& body) {
    return test::TemplateEntries(test::DocumentXml(rootAttributes, body));
}

// A template that already holds a picture: media/key-1.png under rId1 with drawing id 5, and a
// png Default spelt in capitals.
PackageEntries TemplateWithPicture() {
    // The drawing id 5 is taken here, so appended drawings have to continue at 6.
    const std::string picture =
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"9525\" cy=\"9525\"/>"
        "<wp:docPr id=\"5\" name=\"Logo\"/><a:graphic "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
        "<pic:cNvPr id=\"5\" name=\"logo\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
        "<a:blip r:embed=\"rId1\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
    // The stored name is KEY-1.png, which equals a new key-1.png only when case is ignored. The
    // PNG default likewise already covers the new images' lower-case extension.
    return {{"[Content_Types].xml",
             test::ContentTypesXml("<Default Extension=\"PNG\" ContentType=\"image/png\"/>")},
            {"_rels/.rels", test::kPackageRelationships},
            {"word/document.xml",
             test::DocumentXml(test::kDocumentNamespaces, picture + test::kTemplateBody)},
            {"word/_rels/document.xml.rels",
             test::RelationshipsXml("<Relationship Id=\"rId1\" "
                                    "Type=\"http://schemas.openxmlformats.org/officeDocument/"
                                    "2006/relationships/image\" Target=\"media/KEY-1.png\"/>")},
            {"word/media/KEY-1.png", test::PngOf(1, 1, 0xff000000)}};
}

// newDrawingIds is compared with all drawing ids in the edited document, so it also lists those
// the template already had.
struct EditCase {
    const char* label;
    QByteArray package;
    std::vector<QString> newMedia;  // expected new entries, in order
    std::vector<QString> newDrawingIds;
};

std::vector<EditCase> EditCases() {
    // The final section properties contain a second, empty sectPr inside the change record. A
    // search for the last sectPr start would land on that inner one and put the content in the
    // wrong place.
    const std::string sectChange =
        "<w:p><w:r><w:t>Template text</w:t></w:r></w:p><w:sectPr><w:pgSz w:w=\"11906\"/>"
        "<w:sectPrChange w:id=\"1\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"><w:sectPr/>"
        "</w:sectPrChange></w:sectPr>";
    // This sectPr belongs to a paragraph, so the body has none of its own and the content must go
    // right before the body's end.
    const std::string nestedOnly =
        "<w:p><w:pPr><w:sectPr><w:cols/></w:sectPr></w:pPr><w:r><w:t>Template text</w:t></w:r>"
        "</w:p>";
    // The names expected where the template holds no picture of its own.
    const std::vector<QString> media = {"word/media/key-1.png", "word/media/key-2.png"};
    // Only the picture case departs from the plain names and ids: key-1.png collides with
    // KEY-1.png and becomes key-1-2.png, and the ids 6 and 7 follow the existing 5.
    return {
        {"minimal template", test::ZipOf(test::MinimalTemplateEntries()), media, {"1", "2"}},
        {"zip command package",
         test::ZipCommandOf(test::MinimalTemplateEntries(), {}),
         media,
         {"1", "2"}},
        {"root declaring only w",
         test::ZipOf(WithDocument(" xmlns:w=\"http://schemas.openxmlformats.org/"
                                  "wordprocessingml/2006/main\"",
                                  test::kTemplateBody)),
         media,
         {"1", "2"}},
        {"no sectPr",
         test::ZipOf(WithDocument(test::kDocumentNamespaces,
                                  "<w:p><w:r><w:t>Template text</w:t></w:r></w:p>")),
         media,
         {"1", "2"}},
        {"sectPr only inside a paragraph",
         test::ZipOf(WithDocument(test::kDocumentNamespaces, nestedOnly)),
         media,
         {"1", "2"}},
        {"sectPrChange",
         test::ZipOf(WithDocument(test::kDocumentNamespaces, sectChange)),
         media,
         {"1", "2"}},
        {"existing key-1.png and PNG default",
         test::ZipOf(TemplateWithPicture()),
         {"word/media/key-1-2.png", "word/media/key-2.png"},
         {"5", "6", "7"}},
        {"folder entries",
         test::ZipOf(test::MinimalTemplateEntries(), {"word", "word/media"}),
         media,
         {"1", "2"}},
    };
}

TEST(WordPackageEditorTest, EditsEveryTemplateShapeIntoASoundPackage) {
    for (const auto& c : EditCases()) {
        SCOPED_TRACE(c.label);
        // An empty package would mean that the fixture could not be built, and the editor would
        // then fail with a misleading message.
        ASSERT_FALSE(c.package.isEmpty());
        const auto result = AppendContentToWordPackage(c.package, FullContent(), Pngs());
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_TRUE(result.error.isEmpty());
        EXPECT_EQ(result.keyImagesEmbedded, 2);
        const auto facts = test::CheckEditedPackage(c.package, result.package);

        // Guards the iterator arithmetic below, which would step before the beginning if there
        // were fewer entries.
        ASSERT_GE(facts.order.size(), c.newMedia.size());
        const std::vector<QString> tail(facts.order.end() - c.newMedia.size(), facts.order.end());
        EXPECT_EQ(tail, c.newMedia);
        EXPECT_EQ(facts.docPrIds, c.newDrawingIds);
        // The last two embeds are ours, in key-image order, and point at the right bytes.
        ASSERT_GE(facts.embeds.size(), 2u);
        // Counted from the back because the picture template has an embed of its own in front.
        // at() throws when an embed has no matching image relationship, which fails the test.
        const QString first = facts.imageTargets.at(facts.embeds[facts.embeds.size() - 2]);
        const QString second = facts.imageTargets.at(facts.embeds.back());
        EXPECT_EQ(first.toCaseFolded(), c.newMedia[0].toCaseFolded());
        EXPECT_EQ(facts.entries.at(c.newMedia[0]), Pngs()("key-1.png"));
        EXPECT_EQ(second, c.newMedia[1]);
        EXPECT_EQ(facts.entries.at(c.newMedia[1]), Pngs()("key-2.png"));

        // Appended after the template's text and before the body's final section properties.
        const std::string document = facts.entries.at("word/document.xml").toStdString();
        const auto text = document.find("Template text");
        const auto heading = document.find("Findings, measurements and key images");
        const auto findings = document.find(">Findings<");
        const auto measurements = document.find(">Measurements<");
        const auto images = document.find(">Key images<");
        const auto caption = document.find("Axial \xc2\xb7 slice 1/2</w:t>");
        // A text that is not found gives npos, the largest position, so the comparison that has it
        // on the left fails. The chain therefore proves presence as well as order, up to the
        // caption against the body's end.
        EXPECT_LT(text, heading);
        EXPECT_LT(heading, findings);
        EXPECT_LT(findings, measurements);
        EXPECT_LT(measurements, images);
        EXPECT_LT(images, caption);
        EXPECT_NE(document.find("distal &amp; deep"), std::string::npos);
        const auto bodyEnd = document.rfind("</w:body>");
        // Including pgSz in the search picks the outer section properties, not the empty one in a
        // change record. Templates without such a section skip the block and rely on the check
        // against the body's end.
        const auto finalSect = document.rfind("<w:sectPr><w:pgSz");
        if (finalSect != std::string::npos) {
            EXPECT_LT(caption, finalSect);
            // The first closing tag after the final section must be the one that touches the end
            // of the body, so nothing was inserted between them. 11 is the length of that closing
            // tag.
            EXPECT_EQ(document.find("</w:sectPr>", finalSect) + 11,
                      document.find("</w:sectPr></w:body>", finalSect) + 11);
        }
        EXPECT_LT(caption, bodyEnd);
    }
}

TEST(WordPackageEditorTest, LeavesPartsItDoesNotChangeByteForByte) {
    const PackageEntries withPicture = TemplateWithPicture();
    const auto result = AppendContentToWordPackage(test::ZipOf(withPicture), FullContent(), Pngs());
    ASSERT_TRUE(result.ok);
    const auto facts = test::CheckEditedPackage(test::ZipOf(withPicture), result.package);
    // Two PNG images were added, yet the existing capital PNG default covers them, so this part
    // needs no change.
    EXPECT_EQ(facts.entries.at("[Content_Types].xml"), withPicture[0].second);

    WordReportContent findingsOnly = FullContent();
    findingsOnly.keyImages.clear();
    // Unusual spelling is carried over as it is, since nothing needs to change in it.
    PackageEntries odd = test::MinimalTemplateEntries();
    // Comments, tabs, single quotes and a non-ASCII character would not all survive parsing the
    // part and writing it out again.
    odd[0].second = test::ContentTypesXml(
        "<!-- \xc3\xa9 -->\t\r\n<Default Extension='bin' "
        "ContentType='application/octet-stream' />");
    odd[3].second = test::RelationshipsXml("\r\n\t<!-- none yet -->\r\n");
    // Without key images there is no content type and no relationship to add, so both odd parts
    // must come through and the entry count must stay the same.
    const auto plain = AppendContentToWordPackage(test::ZipOf(odd), findingsOnly, Pngs());
    ASSERT_TRUE(plain.ok) << plain.error.toStdString();
    EXPECT_EQ(plain.keyImagesEmbedded, 0);
    const auto plainFacts = test::CheckEditedPackage(test::ZipOf(odd), plain.package);
    EXPECT_EQ(plainFacts.entries.at("[Content_Types].xml"), odd[0].second);
    EXPECT_EQ(plainFacts.entries.at("word/_rels/document.xml.rels"), odd[3].second);
    EXPECT_EQ(plainFacts.order.size(), odd.size());
}

TEST(WordPackageEditorTest, SkipsKeyImagesItCannotPlaceAndKeepsTheOrder) {
    WordReportContent content = FullContent();
    // Three of the six can be placed. Pngs has no bytes for key-9.png or ../key-1.png, and one
    // image has a width of 0.
    content.keyImages = {{"key-9.png", "unreadable", 10, 10}, {"key-2.png", "second", 400, 300},
                         {"key-1.png", "no width", 0, 300},   {"../key-1.png", "unsafe", 10, 10},
                         {"key-1.png", "first", 800, 600},    {"key-1.png", "again", 8, 6}};
    const auto package = test::ZipOf(test::MinimalTemplateEntries());
    const auto result = AppendContentToWordPackage(package, content, Pngs());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.keyImagesEmbedded, 3);
    const auto facts = test::CheckEditedPackage(package, result.package);
    const std::vector<QString> tail(facts.order.end() - 3, facts.order.end());
    // The skipped request for key-1.png does not use up the name: the first one placed gets it,
    // and the repeat becomes key-1-2.png.
    EXPECT_EQ(tail, (std::vector<QString>{"word/media/key-2.png", "word/media/key-1.png",
                                          "word/media/key-1-2.png"}));
    const std::string document = facts.entries.at("word/document.xml").toStdString();
    EXPECT_LT(document.find(">second<"), document.find(">first<"));
    EXPECT_LT(document.find(">first<"), document.find(">again<"));
    // A skipped image must not leave its caption behind.
    for (const char* absent : {"unreadable", "no width", "unsafe"})
        EXPECT_EQ(document.find(absent), std::string::npos) << absent;
}

TEST(WordPackageEditorTest, FailsWithTheTextOfTheFirstProblem) {
    const PackageEntries entries = test::MinimalTemplateEntries();
    // Stored without compression, the text can be found in the raw bytes. Changing one letter of
    // it then leaves the recorded CRC-32 wrong and the zip structure intact.
    QByteArray badCrc = test::ZipOf(entries, {}, QZipWriter::NeverCompress);
    badCrc[badCrc.indexOf("Template text")] = 't';
    PackageEntries large = entries;
    // 20000 equal bytes shrink well, which gives the zip command reason to really use bzip2 for
    // this entry.
    large.push_back({"word/large.xml", QByteArray(20000, 'a')});
    PackageEntries missing = entries;
    missing.pop_back();
    PackageEntries emptyPart = entries;
    // The part is still listed but holds no bytes, and must be reported like one that is absent.
    emptyPart[0].second.clear();
    const QByteArray good = test::ZipOf(entries);
    // A valid zip without entries, which has a different message from input of no bytes at all.
    const QByteArray emptyZip = test::ZipOf({});

    // A title alone does not count as content.
    WordReportContent nothing;
    nothing.title = "T";
    // With only images left and a reader that holds no function, nothing remains to be appended.
    WordReportContent imagesOnly = FullContent();
    imagesOnly.findings.clear();
    imagesOnly.measurements.clear();
    // The exception must not leave the editor; it has to come back as an ordinary error result.
    const KeyImageReader throwing = [](const std::string&) -> QByteArray {
        throw std::runtime_error("disk gone");
    };
    struct Case {
        const char* label;
        QByteArray package;
        WordReportContent content;
        KeyImageReader reader;
        const char* error;
    };
    const char* unreadable = "The report is not a readable Word package.";
    const char* shape = "The report body is not in a shape this viewer can edit.";
    // Each row spoils one thing and keeps the rest usable, so the message can be traced to that
    // one cause. Cutting 10 bytes damages the record that ends a zip, and a self-closing
    // Relationships element has no end tag to insert before.
    const Case cases[] = {
        {"nothing", good, nothing, Pngs(), "Nothing to append."},
        {"empty bytes", {}, FullContent(), Pngs(), "The report is empty."},
        {"garbage", QByteArray(3000, '\x5a'), FullContent(), Pngs(), unreadable},
        {"truncated", good.left(good.size() - 10), FullContent(), Pngs(), unreadable},
        {"zip64", test::ZipCommandOf(entries, {"-fz"}), FullContent(), Pngs(), unreadable},
        {"bzip2 entry", test::ZipCommandOf(large, {"-Z", "bzip2"}), FullContent(), Pngs(),
         unreadable},
        {"wrong crc", badCrc, FullContent(), Pngs(), unreadable},
        {"empty zip", emptyZip, FullContent(), Pngs(), "The report package is empty."},
        {"missing part", test::ZipOf(missing), FullContent(), Pngs(),
         "The report template is missing a part this viewer needs to edit."},
        {"empty part", test::ZipOf(emptyPart), FullContent(), Pngs(),
         "The report template is missing a part this viewer needs to edit."},
        {"no readable image", good, imagesOnly, KeyImageReader(),
         "No measurements or key images could be read."},
        {"no body",
         test::ZipOf(
             test::TemplateEntries("<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                                   "wordprocessingml/2006/main\"/>")),
         FullContent(), Pngs(), shape},
        {"no relationships end tag",
         test::ZipOf({entries[0], entries[1], entries[2], {entries[3].first, "<Relationships/>"}}),
         FullContent(), Pngs(), "The report package could not be updated to carry key images."},
        {"throwing reader", good, FullContent(), throwing,
         "The updated report could not be assembled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result = AppendContentToWordPackage(c.package, c.content, c.reader);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error.toStdString(), c.error);
        // No partly edited package and no image count may come with an error, even when the
        // failure happens while images are being fetched.
        EXPECT_TRUE(result.package.isEmpty());
        EXPECT_EQ(result.keyImagesEmbedded, 0);
    }
}

}  // namespace
}  // namespace velk
