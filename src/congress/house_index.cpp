// The House yearly financial-disclosure index, and the addresses and keys of filings.
#include "congress/parsers.hpp"
#include "congress/sources.hpp"
#include "congress/text_util.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace congress::parsers {
namespace {

constexpr std::uint16_t firstHouseYear = 1990;
constexpr std::uint16_t lastHouseYear = 9999;
constexpr std::size_t maxDocumentId = 32;
constexpr std::size_t filingKeyCapacity = 64; // with its terminator

} // namespace

Result<std::vector<IndexEntry>> parseHouseIndex(std::string_view document) {
    if (document.find("<FinancialDisclosure") == std::string_view::npos)
        return fail(Error::MalformedResponse);
    std::vector<IndexEntry> entries;
    Elements members{document, "Member"};
    while (const auto member = members.next()) {
        IndexEntry entry;
        entry.id = TRY(childText(member->body, "DocID"));
        if (entry.id.empty()) continue;
        entry.firstName = TRY(childText(member->body, "First"));
        entry.lastName = TRY(childText(member->body, "Last"));
        entry.suffix = TRY(childText(member->body, "Suffix"));
        entry.filingType = TRY(childText(member->body, "FilingType"));
        entry.stateDistrict = TRY(childText(member->body, "StateDst"));
        entry.year = text_util::decimal<std::uint16_t>(TRY(childText(member->body, "Year"))).value_or(0);
        entry.date = usDateText(TRY(childText(member->body, "FilingDate")));
        entries.push_back(std::move(entry));
    }
    return entries;
}

Result<std::string> housePdfUrl(std::uint16_t year, std::string_view documentId) {
    const bool digits =
        std::all_of(documentId.begin(), documentId.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (year < firstHouseYear || year > lastHouseYear || documentId.empty() ||
        documentId.size() > maxDocumentId || !digits)
        return fail(Error::InvalidSelection);
    return fmt::format("{}/public_disc/ptr-pdfs/{}/{}.pdf", sources::houseDisclosureOrigin, year, documentId);
}

std::string senateReportUrl(std::string_view uuid, ReportKind kind) {
    return fmt::format("{}/search/view/{}/{}/", sources::senateSearchOrigin,
                       kind == ReportKind::paper ? "paper" : "ptr", uuid);
}

Result<std::string> filingKey(Chamber chamber, std::string_view id) {
    std::string key = fmt::format("{}:{}", chamber == Chamber::senate ? "senate" : "house", id);
    if (key.size() >= filingKeyCapacity) return fail(Error::NoSpaceLeft);
    return key;
}

std::string httpIssue(int status) {
    return fmt::format("Official source HTTP {}; retry on a later refresh.", status);
}

} // namespace congress::parsers
