// Storing what a disclosure run found: one filing with its politician and trade lines per report,
// and an alert for each new filing of a tracked politician. `Controller` holds the run's lists
// and counters; the request stages that fill the lists live beside it.
#pragma once

#include "congress/congress.hpp"
#include "congress/parsers.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace congress::ingest {

inline constexpr std::size_t maxIssues = 1000;
inline constexpr std::size_t maxIssueBytes = 512;

struct FilingInput {
    std::string_view id; // "house:" plus the document id, or "senate:" plus the lower-case uuid
    std::string_view filedDate;
    std::string_view url;
    std::optional<std::string_view> error;
    std::int64_t fetchedAt = 0; // Unix seconds
    Chamber chamber = Chamber::house;
    parsers::ReportKind kind = parsers::ReportKind::electronic;
    FilingStatus status = FilingStatus::parsed;
    bool amendment = false;
};

struct Controller {
    // Warnings of the run, oldest first; their number is the run's error count.
    std::vector<std::string> issues;
    std::vector<parsers::IndexEntry> houseEntries;
    std::uint64_t processedHouse = 0; // the current House entry
    std::vector<parsers::IndexEntry> senateItems;
    std::uint64_t processedSenate = 0; // the current Senate item
    std::vector<parsers::RosterMember> roster;
    std::string today; // the run's start date, "YYYY-MM-DD"

    std::uint64_t newFilings = 0;
    std::uint64_t newTrades = 0;
    std::uint64_t scanned = 0;
    std::uint64_t alerts = 0;
    std::uint64_t mergedPoliticians = 0;
    std::uint64_t changed = 0; // every change to the store

    // Records a warning; beyond maxIssues warnings are dropped.
    void issue(std::string_view text);
    // Records prefix, ": " and the error's name; `NoSpaceLeft` beyond maxIssueBytes.
    Result<void> issueError(std::string_view prefix, Error error);

    // Stores one filing in its own transaction. A filing or trade line that fails its checks does
    // not stop the run: an invalid line turns the filing into an "error" filing (fetched again by
    // the next run), an invalid filing is left out, and either is recorded as an issue. Only
    // database failures are returned.
    Result<void> store(Db& db, const PoliticianInput& politician, const FilingInput& filing,
                       std::span<const parsers::ParsedTrade> lines);
    // Stores the current House entry or Senate item with what its report gave.
    Result<void> storeHouse(Db& db, const std::optional<parsers::ParsedReport>& report, FilingStatus status,
                            std::optional<std::string_view> error, std::int64_t now);
    Result<void> storeSenate(Db& db, const std::optional<parsers::ParsedReport>& report, FilingStatus status,
                             std::optional<std::string_view> error, std::int64_t now);
};

// A Senate search row as a run keeps it: the uuid lower-cased, the address rebuilt canonical.
parsers::IndexEntry cloneSenate(const parsers::IndexEntry& entry);

// ASCII case-insensitive substring test.
bool contains(std::string_view text, std::string_view needle);
// "jr", "sr", "ii", "iii" or "iv" in any case: the suffixes left out when last names are compared.
bool nameSuffix(std::string_view word);
// The number of rows in a Senate search reply's "data" array, skipped rows included.
Result<std::uint64_t> rawRows(std::string_view document);

} // namespace congress::ingest
