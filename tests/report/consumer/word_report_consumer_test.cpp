/*
 * Appends a report to a small Word package and lets two outside programs read the result. SetUp
 * writes the edited package to report.docx in the fixture's folder; each test then calls Convert,
 * which has soffice write an export to the out folder, and inspects that export. The text test
 * follows the order of headings, cells and captions, and the PDF test has pdfimages list the
 * pictures. Without soffice or pdfimages the tests fail, they do not skip.
 */
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <cstring>

#include "report/WordPackageEditor.h"
#include "reporttest/DocxPackages.h"

namespace velk {
namespace {

// LibreOffice as a real reader of the edited package: its text and PDF exports must show what
// the editor appended, in order, with the pictures at the sizes the markup gives them.
class WordReportConsumerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WordReportContent content;
        content.title = "Findings, measurements and key images";
        content.subtitle = "Doe \xc2\xb7 20240102 \xc2\xb7 CBCT";
        content.findings = {{"Upper right central incisor", "Caries", "distal & <deep>"}};
        content.measurements = {
            {"1", "length", "12.5 mm", "Axial"},
            {"2", "ellipseRoi", "40.0 mm\xc2\xb2 \xc2\xb7 mean 812", "Coronal"}};
        content.keyImages = {
            {"key-1.png", "Axial \xc2\xb7 slice 120/400 \xc2\xb7 W 1800 L 400", 800, 600},
            {"key-2.png", "Coronal \xc2\xb7 slice 1/1", 192, 96}};
        // The pixel sizes match those declared in keyImages, and the PDF test reads the same
        // numbers back.
        const auto reader = [](const std::string& name) {
            return name == "key-1.png" ? test::PngOf(800, 600, 0xff3070a0)
                                       : test::PngOf(192, 96, 0xffa07030);
        };
        // A root declaring only w: the editor must add what the pictures need.
        const auto entries = test::TemplateEntries(test::DocumentXml(
            " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"",
            test::kTemplateBody));
        const auto result = AppendContentToWordPackage(test::ZipOf(entries), content, reader);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        ASSERT_EQ(result.keyImagesEmbedded, 2);
        test::WriteFileText(dir_ / "report.docx", result.package.toStdString());
    }

    // Converts report.docx with a private profile and HOME; true when soffice made the file.
    bool Convert(const QString& filter, const char* output) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString((dir_ / "home").string()));
        std::filesystem::create_directories(dir_ / "home");
        const QString profile =
            "-env:UserInstallation=file://" + QString::fromStdString((dir_ / "profile").string());
        const int code = test::RunProgram(
            "soffice",
            {profile, "--headless", "--norestore", "--convert-to", filter, "--outdir",
             QString::fromStdString((dir_ / "out").string()), "report.docx"},
            dir_.path(), 180000, environment);
        // soffice can exit with 0 without writing a file, so both are checked. It names the export
        // itself, from the stem "report" and the extension of the filter.
        return code == 0 && std::filesystem::exists(dir_ / "out" / output);
    }

    test::TempDir dir_;
};

TEST_F(WordReportConsumerTest, TextExportShowsHeadingsCellsAndCaptionsInOrder) {
    ASSERT_TRUE(Convert("txt:Text (encoded):UTF8", "report.txt"));
    const std::string text = test::ReadFileText(dir_ / "out" / "report.txt");
    // "Findings" also starts the title, but the search has passed the title by then, so it has to
    // find a later occurrence.
    const char* expected[] = {"Template text",
                              "Findings, measurements and key images",
                              "Doe \xc2\xb7 20240102 \xc2\xb7 CBCT",
                              "Findings",
                              "Site",
                              "Note",
                              "Upper right central incisor",
                              "distal & <deep>",
                              "Measurements",
                              "Value",
                              "View",
                              "12.5 mm",
                              "40.0 mm\xc2\xb2 \xc2\xb7 mean 812",
                              "Coronal",
                              "Key images",
                              "Axial \xc2\xb7 slice 120/400 \xc2\xb7 W 1800 L 400",
                              "Coronal \xc2\xb7 slice 1/1"};
    std::size_t at = 0;
    for (const char* piece : expected) {
        const std::size_t found = text.find(piece, at);
        // Going on after a miss would restart the search near the top: npos plus the 8 characters
        // of "Findings" wraps to offset 7.
        ASSERT_NE(found, std::string::npos)
            << "missing after offset " << at << ": " << piece << "\n"
            << text;
        at = found + std::strlen(piece);
    }
}

TEST_F(WordReportConsumerTest, PdfExportCarriesBothPicturesAtTheirSizes) {
    ASSERT_TRUE(Convert("pdf", "report.pdf"));
    QProcess pdfimages;
    pdfimages.start("pdfimages",
                    {"-list", QString::fromStdString((dir_ / "out/report.pdf").string())});
    ASSERT_TRUE(pdfimages.waitForFinished(60000));
    ASSERT_EQ(pdfimages.exitCode(), 0);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    struct Picture {
        int width, height, xPpi, yPpi;
    };
    std::vector<Picture> pictures;
    const QStringList lines = QString::fromUtf8(pdfimages.readAllStandardOutput()).split('\n');
    // The first two lines are the column names and a dashed rule.
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        // The size test comes first because it guards the indexes; the empty piece after the last
        // newline has no fields. Rows of another type, such as smask, are not counted.
        if (fields.size() < 14 || fields[2] != "image") continue;
        pictures.push_back(
            {fields[3].toInt(), fields[4].toInt(), fields[12].toInt(), fields[13].toInt()});
    }
    ASSERT_EQ(pictures.size(), 2u) << lines.join('\n').toStdString();
    // 800 px shown six inches wide: 133 pixels per inch; 192 px at its natural 96 per inch.
    EXPECT_EQ(pictures[0].width, 800);
    EXPECT_EQ(pictures[0].height, 600);
    EXPECT_NEAR(pictures[0].xPpi, 133, 1);
    // The height shrinks by the same ratio: 600 pixels over 4.5 inches is 133.3 as well.
    EXPECT_NEAR(pictures[0].yPpi, 133, 1);
    EXPECT_EQ(pictures[1].width, 192);
    EXPECT_EQ(pictures[1].height, 96);
    EXPECT_NEAR(pictures[1].xPpi, 96, 1);
    EXPECT_NEAR(pictures[1].yPpi, 96, 1);
}

}  // namespace
}  // namespace velk
