// The real reports of the official sources, stored as a run stores them: each must come out with
// the rows, owners, dates and amounts another reader found in it, and the scan and the paper
// filing as scanned. The reports are read from the fixtures.
#include "congress/ingest.hpp"
#include "congress/ingest_db.hpp"
#include "congress/pdf_text.hpp"
#include "congress/zip.hpp"

#include "base/files.hpp"
#include "json/value.hpp"

#include "pdf_extract.hpp"
#include "store_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace congress {
namespace {

using namespace congress::testing;

const std::filesystem::path fixtures = std::filesystem::path{QIV_FIXTURES_DIR} / "congress";
constexpr std::int64_t now = 1785000000;
constexpr std::size_t maxSample = 64u << 20;

std::string read(const std::filesystem::path& path) {
    auto bytes = base::files::readRegular(path, maxSample);
    EXPECT_TRUE(bytes) << path;
    return bytes.value_or(std::string{});
}

enum class Source { housePdf, senateReport, senatePaper };

struct Sample {
    std::string_view file;
    Source source;
    std::string_view expected; // the other reader's rows, when there are any
    FilingStatus status;
};

constexpr Sample reports[] = {
    {"house/2026_20033981.pdf", Source::housePdf, "house/2026_20033981.expected.json", FilingStatus::parsed},
    {"house/2026_20034800.pdf", Source::housePdf, "house/2026_20034800.expected.json", FilingStatus::parsed},
    {"house/2026_9115711_scanned.pdf", Source::housePdf, "", FilingStatus::scanned},
    {"senate/ptr_029f67f3-121a-406c-bddf-a9a7e7d6267b.html", Source::senateReport,
     "senate/ptr_029f67f3-121a-406c-bddf-a9a7e7d6267b.expected.json", FilingStatus::parsed},
    {"senate/ptr_40fbe259-f282-4982-a53f-1c7278d041cd.html", Source::senateReport,
     "senate/ptr_40fbe259-f282-4982-a53f-1c7278d041cd.expected.json", FilingStatus::parsed},
    {"senate/ptr_4f4d76c6-52ab-4edb-884d-b6c43e7b1bbe.html", Source::senateReport,
     "senate/ptr_4f4d76c6-52ab-4edb-884d-b6c43e7b1bbe.expected.json", FilingStatus::parsed},
    {"senate/paper_3a4c5095-028a-4614-a692-836719da4e63.html", Source::senatePaper, "",
     FilingStatus::scanned},
};

std::optional<std::string> stringAt(const json::Value& value, std::string_view key) {
    const json::Value* member = value.find(key);
    if (member == nullptr || member->asString() == nullptr) return std::nullopt;
    return *member->asString();
}

std::optional<std::int64_t> integerAt(const json::Value& value, std::string_view key) {
    const json::Value* member = value.find(key);
    if (member == nullptr || member->asInteger() == nullptr) return std::nullopt;
    return *member->asInteger();
}

// The id in a sample's name: "2026_20033981.pdf" is 20033981, "ptr_<uuid>.html" the uuid.
std::string sampleId(std::string_view file) {
    const std::string stem = std::filesystem::path{file}.stem().string();
    const std::string_view name = std::string_view{stem}.substr(stem.find('_') + 1);
    return std::string{name.substr(0, name.find('_'))};
}

// "The Honorable Gary C Peters (Peters, Gary)" gives {"Gary", "Peters"}.
std::pair<std::string, std::string> senateNames(std::string_view display) {
    const std::size_t open = display.find('(');
    const std::size_t comma = display.find(',', open);
    const std::size_t close = display.find(')', comma);
    return {std::string{display.substr(comma + 2, close - comma - 2)},
            std::string{display.substr(open + 1, comma - open - 1)}};
}

class Samples : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(fixtures)) FAIL() << "missing fixtures at " << fixtures;
    }
};

void applyRosters(Db& db, ingest::Controller& run) {
    for (const auto& [file, chamber] : {std::pair{"house/MemberData.xml", Chamber::house},
                                        std::pair{"senate/senators_cfm.xml", Chamber::senate}}) {
        const auto members = parsers::parseRoster(read(fixtures / file), chamber);
        ASSERT_TRUE(members) << file;
        ASSERT_TRUE(ingest_db::applyRoster(db, *members));
        run.roster.insert(run.roster.end(), members->begin(), members->end());
    }
}

std::string expectedOwner(const json::Value& row, Source source) {
    std::string owner = stringAt(row, "owner").value_or(source == Source::housePdf ? "self" : "");
    for (char& c : owner) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return owner;
}

std::string lowered(std::optional<std::string> text) {
    std::string value = text.value_or("");
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value;
}

std::string sideCode(std::string_view tag) {
    if (tag == "purchase") return "P";
    if (tag == "sale") return "S";
    if (tag == "sale_partial") return "S (partial)";
    if (tag == "exchange") return "E";
    return "?";
}

// The other reader keeps the type code in the asset name ("Bitcoin (CRYPTO:BTC) [CT]").
std::string withoutTypeCode(std::string name) {
    if (name.size() > 5 && name[name.size() - 5] == ' ' && name[name.size() - 4] == '[' && name.back() == ']')
        name.resize(name.size() - 5);
    return name;
}

struct StoredRow {
    std::optional<std::string> owner, ticker, assetType, comment;
    std::string assetName, txType, txDate;
    std::optional<std::int64_t> min, max;
};

std::vector<StoredRow> storedRows(Db& db) {
    std::vector<StoredRow> rows;
    auto statement = db.connection().prepare(
        "SELECT owner,ticker,asset_type,comment,asset_name,tx_type,tx_date,amount_min,amount_max FROM trades "
        "ORDER BY row_idx");
    EXPECT_TRUE(statement);
    while (statement && statement->step().value_or(false)) {
        StoredRow row;
        const auto text = [&](int column) -> std::optional<std::string> {
            if (statement->isNull(column)) return std::nullopt;
            return std::string{statement->text(column)};
        };
        row.owner = text(0), row.ticker = text(1), row.assetType = text(2), row.comment = text(3);
        row.assetName = *text(4), row.txType = *text(5), row.txDate = *text(6);
        if (!statement->isNull(7)) row.min = statement->integer(7);
        if (!statement->isNull(8)) row.max = statement->integer(8);
        rows.push_back(std::move(row));
    }
    return rows;
}

void store(Db& db, ingest::Controller& run, const Sample& sample,
           const std::optional<json::Value>& expected) {
    const std::filesystem::path path = fixtures / sample.file;
    if (sample.source == Source::housePdf) {
        parsers::IndexEntry entry;
        entry.id = sampleId(sample.file);
        entry.year = 2026;
        entry.lastName = "Filer"; // as the index names every filer
        if (expected) {
            const json::Value& header = *expected->find("filing")->find("header");
            const std::string name = stringAt(header, "name").value();
            entry.lastName = name.substr(name.rfind(' ') + 1);
            entry.stateDistrict = stringAt(header, "state_district").value_or("");
        }
        run.houseEntries.push_back(entry);
        const auto extracted = extractPdfText(path);
        ASSERT_TRUE(extracted) << path;
        const parsers::HouseReading reading = parsers::readHouseText(pdf_text::clean(*extracted));
        const auto stored = run.storeHouse(db, reading.report, reading.status, reading.error, now);
        ASSERT_TRUE(stored) << base::errorName(stored.error());
        return;
    }

    parsers::IndexEntry item;
    item.id = sampleId(sample.file);
    item.paper = sample.source == Source::senatePaper;
    item.lastName = "Filer"; // as the search names every filer
    if (expected)
        std::tie(item.firstName, item.lastName) =
            senateNames(*stringAt(*expected->find("filing"), "filer_display"));
    run.senateItems.push_back(ingest::cloneSenate(item));
    if (item.paper) {
        // A paper report is a set of page images: stored as scanned without reading its page,
        // which holds no transaction table.
        EXPECT_EQ(parsers::parseSenatePtr(read(path)).error(), Error::MalformedResponse);
        ASSERT_TRUE(run.storeSenate(db, std::nullopt, FilingStatus::scanned, std::nullopt, now));
        return;
    }
    const auto report = parsers::parseSenatePtr(read(path));
    ASSERT_TRUE(report) << base::errorName(report.error());
    ASSERT_TRUE(run.storeSenate(db, *report, FilingStatus::parsed, std::nullopt, now));
}

TEST_F(Samples, StoresEveryReportAsTheOtherReaderFoundIt) {
    for (const Sample& sample : reports) {
        SCOPED_TRACE(sample.file);
        Db db = memoryDb();
        ingest::Controller run;
        run.today = "2026-12-01";
        applyRosters(db, run);
        std::optional<json::Value> expected;
        if (!sample.expected.empty()) expected = json::parse(read(fixtures / sample.expected)).value();
        store(db, run, sample, expected);
        EXPECT_TRUE(run.issues.empty()) << run.issues.front();

        auto filing = db.connection().prepare("SELECT status,filed_date,kind FROM filings");
        ASSERT_TRUE(filing && filing->step().value_or(false));
        EXPECT_EQ(filing->text(0), filingStatusText(sample.status));
        EXPECT_EQ(filing->text(2), sample.status == FilingStatus::scanned ? "paper" : "electronic");
        const std::vector<StoredRow> stored = storedRows(db);
        if (!expected) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        EXPECT_EQ(filing->text(1), stringAt(*expected->find("filing"), "filed_date").value());

        const json::Array& rows = *expected->find("rows")->asArray();
        ASSERT_EQ(stored.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            const json::Value& want = rows[i];
            const StoredRow& got = stored[i];
            EXPECT_EQ(lowered(got.owner), expectedOwner(want, sample.source));
            EXPECT_EQ(got.txDate, stringAt(want, "transaction_date").value());
            EXPECT_EQ(got.txType, sideCode(stringAt(want, "side").value()));
            EXPECT_EQ(got.min, integerAt(want, "amount_low"));
            EXPECT_EQ(got.max, integerAt(want, "amount_high"));
            EXPECT_EQ(got.assetName, withoutTypeCode(stringAt(want, "asset_name").value()));
            EXPECT_EQ(got.assetType, stringAt(want, "asset_type"));
            EXPECT_EQ(got.comment, stringAt(want, "comment"));
            // Texts that are no ticker ("CRYPTO:BTC") are kept by the other reader only.
            const auto ticker = stringAt(want, "ticker");
            EXPECT_EQ(got.ticker, ticker ? parsers::normalizeTicker(*ticker) : std::nullopt);
        }
    }
}

TEST_F(Samples, ReadsTheIndexArchiveSearchPageAndRosters) {
    const auto entries = zip::parseHouseZip(read(fixtures / "house/2025FD.zip"));
    ASSERT_TRUE(entries) << base::errorName(entries.error());
    EXPECT_EQ(entries->size(), 123u);
    EXPECT_EQ(
        std::count_if(entries->begin(), entries->end(), [](const auto& e) { return e.filingType == "P"; }),
        56);
    const parsers::IndexEntry& first = entries->front();
    EXPECT_EQ(first.id, "20026537");
    EXPECT_EQ(first.lastName, "Allen");
    EXPECT_EQ(first.firstName, "Richard W.");
    EXPECT_EQ(first.stateDistrict, "GA12");
    EXPECT_EQ(first.year, 2025);
    EXPECT_EQ(first.date, "2025-01-16");
    for (const parsers::IndexEntry& entry : *entries)
        EXPECT_TRUE(parsers::housePdfUrl(entry.year, entry.id)) << entry.id;

    const std::string search = read(fixtures / "senate/search.json");
    const auto page = parsers::parseSenateSearch(search);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->total, 8u);
    ASSERT_EQ(page->entries.size(), 8u);
    EXPECT_EQ(page->entries[1].lastName, "Cruz");
    EXPECT_EQ(page->entries[1].date, "2026-11-20");
    EXPECT_EQ(page->entries[1].url,
              parsers::senateReportUrl(page->entries[1].id, parsers::ReportKind::electronic));
    EXPECT_EQ(ingest::rawRows(search), 8u);

    const auto house = parsers::parseRoster(read(fixtures / "house/MemberData.xml"), Chamber::house);
    const auto senate = parsers::parseRoster(read(fixtures / "senate/senators_cfm.xml"), Chamber::senate);
    ASSERT_TRUE(house && senate);
    EXPECT_EQ(house->size(), 33u); // of 34 members, one is a vacant seat without a name
    EXPECT_EQ(senate->size(), 100u);
    EXPECT_EQ(house->front().displayName, "Don Young");
    EXPECT_EQ(house->front().district, "AK00");
    EXPECT_TRUE(
        std::all_of(senate->begin(), senate->end(), [](const auto& m) { return m.bioguide && m.state; }));
}

} // namespace
} // namespace congress
