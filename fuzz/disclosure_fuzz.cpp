// Official disclosure documents, the parser chosen by the first byte: member rosters, the House
// index, Senate search and report pages, House report text, and the date and ticker readers they
// share. Every refusal is named; dates read back as dates; tickers keep their form and
// normalising one twice changes nothing; a House reading is parsed exactly when it has a report.
#include "check.hpp"
#include "congress/parsers.hpp"

#include <cctype>

namespace {

namespace parsers = congress::parsers;

bool tickerForm(std::string_view ticker) {
    const std::size_t dot = ticker.find('.');
    const std::string_view head = ticker.substr(0, dot);
    const auto letters = [](std::string_view text) {
        for (const char c : text)
            if (c < 'A' || c > 'Z') return false;
        return true;
    };
    if (head.empty() || head.size() > 5 || !letters(head)) return false;
    if (dot == std::string_view::npos) return true;
    const std::string_view tail = ticker.substr(dot + 1);
    return !tail.empty() && tail.size() <= 2 && letters(tail);
}

void checkTicker(const std::optional<std::string>& ticker) {
    if (!ticker) return;
    fuzz::require(tickerForm(*ticker), "a ticker out of its form");
    fuzz::require(parsers::normalizeTicker(*ticker) == ticker, "normalising a ticker twice changes it");
}

void checkDate(const std::optional<std::string>& date) {
    if (!date) return;
    fuzz::require(date->size() == 10 && (*date)[4] == '-' && (*date)[7] == '-', "a date out of its form");
}

void checkReport(const parsers::ParsedReport& report) {
    checkDate(report.filedDate);
    std::uint32_t row = 0;
    for (const parsers::ParsedTrade& trade : report.trades) {
        fuzz::require(trade.row > row, "trade rows out of order");
        row = trade.row;
        checkTicker(trade.ticker);
        if (trade.amount && trade.amount->max)
            fuzz::require(trade.amount->min <= *trade.amount->max, "an amount range with falling bounds");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input = fuzz::text(data + 1, size - 1);
    switch (data[0] % 8) {
    case 0:
    case 1: {
        const auto chamber = data[0] % 8 == 0 ? congress::Chamber::house : congress::Chamber::senate;
        const auto roster = parsers::parseRoster(input, chamber);
        fuzz::namedIfFailed(roster);
        if (roster)
            for (const parsers::RosterMember& member : *roster)
                fuzz::require(!member.lastName.empty(), "a roster member without a last name");
        break;
    }
    case 2: {
        const auto entries = parsers::parseHouseIndex(input);
        fuzz::namedIfFailed(entries);
        if (entries)
            for (const parsers::IndexEntry& entry : *entries) {
                fuzz::require(!entry.id.empty(), "an index entry without an id");
                checkDate(entry.date);
            }
        break;
    }
    case 3: {
        const auto page = parsers::parseSenateSearch(input);
        fuzz::namedIfFailed(page);
        if (page)
            for (const parsers::IndexEntry& entry : page->entries) checkDate(entry.date);
        break;
    }
    case 4: {
        const auto report = parsers::parseSenatePtr(input);
        fuzz::namedIfFailed(report);
        if (report) checkReport(*report);
        break;
    }
    case 5: {
        const parsers::HouseReading reading = parsers::readHouseText(input);
        fuzz::require(reading.report.has_value() == (reading.status == congress::FilingStatus::parsed),
                      "a House reading with a report unlike its status");
        fuzz::require(reading.error.has_value() == (reading.status == congress::FilingStatus::error),
                      "a House reading with an error unlike its status");
        if (reading.report) checkReport(*reading.report);
        break;
    }
    case 6:
        checkTicker(parsers::normalizeTicker(input));
        checkTicker(parsers::tickerFromAsset(input));
        checkDate(parsers::usDateText(input));
        break;
    default:
        fuzz::namedIfFailed(parsers::text(input));
        break;
    }
    return 0;
}
