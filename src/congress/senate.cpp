// The Senate search replies (JSON) and periodic-transaction report pages (HTML).
#include "congress/ingest.hpp"
#include "congress/parsers.hpp"
#include "congress/sources.hpp"
#include "congress/text_util.hpp"

#include "json/value.hpp"

#include <algorithm>
#include <array>

namespace congress::parsers {
namespace {

using text_util::equalsIgnoringCase;

constexpr std::size_t searchRowValues = 5;
constexpr std::size_t reportIdLength = 36;
constexpr std::string_view paperPath = "/search/view/paper/";
constexpr std::string_view electronicPath = "/search/view/ptr/";
constexpr std::string_view absentCode = "--";

Result<const json::Array*> searchRows(const json::Value& document) {
    if (!document.isObject()) return fail(Error::MalformedResponse);
    const json::Value* data = document.find("data");
    if (data == nullptr || !data->isArray()) return fail(Error::MalformedResponse);
    return data->asArray();
}

std::string stringAt(const json::Array& row, std::size_t index) {
    const std::string* text = row[index].asString();
    return text ? *text : std::string{};
}

// The last non-empty segment of a path.
std::string_view lastSegment(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

Result<std::optional<IndexEntry>> searchEntry(const json::Array& row) {
    const std::string* link = row[3].asString();
    if (link == nullptr || link->empty()) return std::optional<IndexEntry>{};
    const auto anchorElement = first(*link, "a");
    if (!anchorElement) return std::optional<IndexEntry>{};
    const auto href = attr(anchorElement->attributes, "href");
    if (!href || !(href->starts_with(paperPath) || href->starts_with(electronicPath)))
        return std::optional<IndexEntry>{};
    const std::string_view id = lastSegment(*href);
    if (id.size() != reportIdLength) return std::optional<IndexEntry>{};

    IndexEntry entry;
    entry.id = id;
    entry.firstName = stringAt(row, 0);
    entry.lastName = stringAt(row, 1);
    entry.office = stringAt(row, 2);
    entry.linkText = TRY(text(anchorElement->body));
    if (const std::string* received = row[4].asString()) entry.date = usDateText(*received);
    entry.url = std::string{sources::senateSearchOrigin} + std::string{*href};
    entry.paper = href->starts_with(paperPath);
    return std::optional<IndexEntry>{std::move(entry)};
}

std::optional<std::string> presentText(std::string value) {
    if (value.empty() || value == absentCode) return std::nullopt;
    return value;
}

// The report table's columns, in the order of `columnNames`.
enum Column : std::size_t {
    number,
    txDate,
    owner,
    ticker,
    assetName,
    assetType,
    type,
    amount,
    comment,
    columnCount
};
constexpr std::array<std::string_view, columnCount> columnNames{
    "#", "Transaction Date", "Owner", "Ticker", "Asset Name", "Asset Type", "Type", "Amount", "Comment",
};

using ColumnIndexes = std::array<std::optional<std::size_t>, columnCount>;

Result<ColumnIndexes> readHeader(std::string_view table) {
    const auto head = first(table, "thead");
    Elements cells{head ? head->body : table, "th"};
    ColumnIndexes columns{};
    for (std::size_t index = 0; const auto cell = cells.next(); ++index) {
        const std::string name = TRY(text(cell->body));
        for (std::size_t column = 0; column < columnCount; ++column)
            if (!columns[column] && equalsIgnoringCase(name, columnNames[column])) columns[column] = index;
    }
    if (!columns[txDate] || !columns[assetName]) return fail(Error::MalformedResponse);
    return columns;
}

// The muted note under an asset name, as in `<div class="text-muted">`.
Result<std::string> mutedNote(std::string_view cell) {
    Elements divs{cell, "div"};
    while (const auto div = divs.next())
        if (div->attributes.find("text-muted") != std::string_view::npos) return text(div->body);
    return std::string{};
}

Result<std::optional<ParsedTrade>> reportRow(std::string_view row, const ColumnIndexes& columns,
                                             std::size_t taken) {
    std::vector<std::string_view> cells;
    Elements tds{row, "td"};
    while (const auto td = tds.next()) cells.push_back(td->body);
    const auto cellOf = [&](Column column) -> std::string_view {
        const auto index = columns[column];
        return index && *index < cells.size() ? cells[*index] : std::string_view{};
    };
    const auto textOf = [&](Column column) { return text(cellOf(column)); };

    ParsedTrade trade;
    trade.txDate = usDateText(TRY(textOf(txDate)));
    if (!trade.txDate) return std::optional<ParsedTrade>{};

    trade.assetName = TRY(textOf(assetName));
    const std::string note = TRY(mutedNote(cellOf(assetName)));
    if (!note.empty() && trade.assetName.ends_with(note)) {
        trade.assetName.resize(trade.assetName.size() - note.size());
        trade.assetName = std::string{text_util::trim(trade.assetName, text_util::spaces)};
    }
    // "--" is the page's empty comment; joined with a note it would read "--; note".
    std::string remark = TRY(textOf(comment));
    if (remark == absentCode) remark.clear();
    if (!remark.empty() && !note.empty()) {
        remark += "; " + note;
    } else if (remark.empty()) {
        remark = note;
    }
    trade.comment = presentText(std::move(remark));

    trade.row = text_util::decimal<std::uint32_t>(TRY(textOf(number)))
                    .value_or(static_cast<std::uint32_t>(taken + 1));

    trade.owner = presentText(TRY(textOf(owner)));
    trade.assetType = presentText(TRY(textOf(assetType)));
    trade.ticker = normalizeTicker(TRY(textOf(ticker)));
    trade.type = parseTxType(TRY(textOf(type)));
    trade.amount = AmountRange::parse(TRY(textOf(amount)));
    return std::optional<ParsedTrade>{std::move(trade)};
}

Result<std::optional<std::string>> filerName(std::string_view page) {
    constexpr std::string_view title = "The Honorable";
    Elements headings{page, "h2"};
    while (const auto heading = headings.next()) {
        if (heading->attributes.find("filedReport") == std::string_view::npos) continue;
        std::string full = TRY(text(heading->body));
        std::string_view view = full;
        if (view.starts_with(title)) view.remove_prefix(title.size());
        view = text_util::trim(view, text_util::spaces);
        view = view.substr(0, view.find(" ("));
        return std::optional<std::string>{std::string{view}};
    }
    return std::optional<std::string>{};
}

Result<std::optional<std::string>> filedDate(std::string_view page) {
    Elements strongs{page, "strong"};
    while (const auto strong = strongs.next()) {
        const std::string content = TRY(text(strong->body));
        if (content.find("Filed") != std::string::npos) return usDateText(content);
    }
    return std::optional<std::string>{};
}

} // namespace

Result<SearchPage> parseSenateSearch(std::string_view document) {
    const json::Value reply = TRY(json::parse(document));
    if (!reply.isObject()) return fail(Error::MalformedResponse);
    if (const json::Value* result = reply.find("result")) {
        const std::string* status = result->asString();
        if (status != nullptr && !status->empty() && *status != "ok") return fail(Error::ProviderError);
    }
    const json::Array* rows = TRY(searchRows(reply));

    SearchPage page;
    for (const json::Value& value : *rows) {
        const json::Array* row = value.asArray();
        if (row == nullptr || row->size() < searchRowValues) continue;
        if (auto entry = TRY(searchEntry(*row))) page.entries.push_back(std::move(*entry));
    }
    const json::Value* total = reply.find("recordsTotal");
    const std::int64_t* recorded = total ? total->asInteger() : nullptr;
    page.total = recorded && *recorded >= 0 ? static_cast<std::uint64_t>(*recorded) : page.entries.size();
    return page;
}

Result<ParsedReport> parseSenatePtr(std::string_view page) {
    ParsedReport report;
    report.filerName = TRY(filerName(page));
    report.filedDate = TRY(filedDate(page));

    std::optional<Element> table;
    Elements tables{page, "table"};
    while (const auto candidate = tables.next()) {
        if (candidate->body.find("Transaction Date") == std::string_view::npos) continue;
        table = candidate;
        break;
    }
    if (!table) return fail(Error::MalformedResponse);
    const ColumnIndexes columns = TRY(readHeader(table->body));

    const auto body = first(table->body, "tbody");
    Elements rows{body ? body->body : table->body, "tr"};
    while (const auto row = rows.next())
        if (auto trade = TRY(reportRow(row->body, columns, report.trades.size())))
            report.trades.push_back(std::move(*trade));
    std::stable_sort(report.trades.begin(), report.trades.end(),
                     [](const ParsedTrade& a, const ParsedTrade& b) { return a.row < b.row; });
    return report;
}

} // namespace congress::parsers

namespace congress::ingest {

Result<std::uint64_t> rawRows(std::string_view document) {
    const json::Value reply = TRY(json::parse(document));
    const json::Array* rows = TRY(parsers::searchRows(reply));
    return rows->size();
}

} // namespace congress::ingest
