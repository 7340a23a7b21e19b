// The text the disclosure fetcher takes from House report PDFs, read by the PDF reader module: small
// documents made here, and the real reports of the fixtures.
#include "platform/congress_transport/pdf_text.hpp"

#include "base/files.hpp"
#include "congress/parsers.hpp"
#include "json/value.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace kesto::congress_transport;

const PdfReader* reader() {
    static const std::optional<PdfReader> loaded = LoadPdfReader(QStringLiteral(QIV_PDF_READER_MODULE));
    return loaded ? &*loaded : nullptr;
}

// A PDF of one page per text, each line of a text drawn in Helvetica below the one before.
std::string makePdf(const std::vector<std::string>& pages) {
    std::vector<std::string> objects;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::string content = "BT /F1 10 Tf 12 TL 40 760 Td";
        std::size_t start = 0;
        const std::string& text = pages[i];
        while (start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string line;
            for (const char c : text.substr(start, end - start)) {
                if (c == '(' || c == ')' || c == '\\') line += '\\';
                line += c;
            }
            content += " (" + line + ") Tj T*";
            start = end + 1;
        }
        content += " ET";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> "
            ">> /Contents " +
            std::to_string(5 + 2 * i) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(HousePdfText, AMissingOrDamagedReaderFailsEachPdfWithItsOwnText) {
    ASSERT_TRUE(reader()) << QIV_PDF_READER_MODULE;
    const std::filesystem::path folder = std::filesystem::path{::testing::TempDir()} / "pdf_reader_module";
    std::filesystem::create_directories(folder);
    const std::filesystem::path damaged = folder / "libqiv_pdf_reader.so";
    std::ofstream{damaged} << "not a shared library";
    for (const std::filesystem::path& path : {folder / "absent.so", damaged})
        EXPECT_FALSE(LoadPdfReader(QString::fromStdString(path.string()))) << path;

    const std::string pdf = makePdf({"F S : New member of the House of Representatives, 2026 report"});
    const Extraction missing = ExtractHouseText(nullptr, pdf);
    EXPECT_EQ(missing.kind, ReplyKind::failure);
    EXPECT_EQ(missing.bytes, readerMissingText);
    // What is no PDF is told apart as before, and a reader that loads still reads.
    EXPECT_EQ(ExtractHouseText(nullptr, "<html>Please accept</html>").bytes, notPdfText);
    EXPECT_EQ(ExtractHouseText(reader(), pdf).kind, ReplyKind::pdfText);
}

TEST(HousePdfText, GivesEveryPageFollowedByALineFeed) {
    const Extraction extracted =
        ExtractHouseText(reader(), makePdf({"F S : New member of the House of Representatives",
                                            "Page two of the periodic transaction report"}));
    EXPECT_EQ(extracted.kind, ReplyKind::pdfText);
    EXPECT_NE(extracted.bytes.find("F S: New member of the House of Representatives\n"), std::string::npos)
        << extracted.bytes;
    EXPECT_LT(extracted.bytes.find("House"), extracted.bytes.find("Page two"));
    EXPECT_TRUE(extracted.bytes.ends_with("report\n") || extracted.bytes.ends_with("report\n\n"))
        << extracted.bytes;
    EXPECT_EQ(extracted.bytes.find('\f'), std::string::npos);
}

TEST(HousePdfText, NeedsFortyLettersOrDigitsForATextLayer) {
    const std::string thirtyNine = std::string(20, 'a') + " - " + std::string(19, '7');
    const struct {
        std::vector<std::string> pages;
        ReplyKind kind;
    } cases[] = {
        {{thirtyNine}, ReplyKind::pdfWithoutText},
        {{thirtyNine + "x"}, ReplyKind::pdfText},
        // Counted over the whole document.
        {{std::string(25, 'b'), "", std::string(15, 'c')}, ReplyKind::pdfText},
        {{"", "   ...   "}, ReplyKind::pdfWithoutText},
    };
    for (const auto& [pages, kind] : cases) {
        const Extraction extracted = ExtractHouseText(reader(), makePdf(pages));
        EXPECT_EQ(extracted.kind, kind) << pages.front();
        if (kind == ReplyKind::pdfWithoutText) {
            EXPECT_TRUE(extracted.bytes.empty());
        }
    }
}

TEST(HousePdfText, RefusesWhatIsNoReadablePdf) {
    const std::pair<std::string, std::string_view> cases[] = {
        {"<html><body>Please accept the terms</body></html>", notPdfText},
        {"%PDF", notPdfText},
        {"", notPdfText},
        {"%PDF-1.7\nthis is not a document", cannotOpenText},
    };
    for (const auto& [body, text] : cases) {
        const Extraction extracted = ExtractHouseText(reader(), body);
        EXPECT_EQ(extracted.kind, ReplyKind::failure) << body;
        EXPECT_EQ(extracted.bytes, text) << body;
    }
}

TEST(HousePdfText, KeepsTheGatheredTextWithinItsBound) {
    const std::string pdf = makePdf({std::string(60, 'a'), std::string(60, 'b')});
    EXPECT_EQ(ExtractHouseText(reader(), pdf, 1000).kind, ReplyKind::pdfText);
    // Room for the first page and its line feed, not for the second.
    for (const std::size_t bound : {100u, 60u, 1u}) {
        const Extraction cut = ExtractHouseText(reader(), pdf, bound);
        EXPECT_EQ(cut.kind, ReplyKind::failure) << bound;
        EXPECT_EQ(cut.bytes, textTooLongText) << bound;
    }
}

const std::filesystem::path fixtures = std::filesystem::path{QIV_FIXTURES_DIR} / "congress" / "house";

std::string sample(std::string_view name) {
    return base::files::readRegular(fixtures / name, 1u << 24).value_or(std::string{});
}

TEST(HousePdfText, ReadsTheRealReportsAsTheParserExpects) {
    if (!std::filesystem::is_directory(fixtures)) FAIL() << "missing fixtures at " << fixtures;
    for (const std::string_view report : {"2026_20033981", "2026_20034800"}) {
        const Extraction extracted = ExtractHouseText(reader(), sample(std::string{report} + ".pdf"));
        ASSERT_EQ(extracted.kind, ReplyKind::pdfText) << report;
        const congress::parsers::HouseReading reading = congress::parsers::readHouseText(extracted.bytes);
        ASSERT_TRUE(reading.report) << report;
        const auto expected = json::parse(sample(std::string{report} + ".expected.json"));
        ASSERT_TRUE(expected);
        EXPECT_EQ(reading.report->trades.size(), expected->find("rows")->asArray()->size()) << report;
    }
    const Extraction scan = ExtractHouseText(reader(), sample("2026_9115711_scanned.pdf"));
    EXPECT_EQ(scan.kind, ReplyKind::pdfWithoutText);
    EXPECT_TRUE(scan.bytes.empty());
}

} // namespace
