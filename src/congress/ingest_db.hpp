// The ingest's writes that are not filings: the member rosters and the run's meta values.
#pragma once

#include "congress/congress.hpp"
#include "congress/parsers.hpp"

#include <span>
#include <string_view>

namespace congress::ingest_db {

struct RosterCounts {
    std::uint64_t merged = 0;   // duplicate rows folded into the member's first row
    std::uint64_t updated = 0;  // rows whose name, party or state changed
    std::uint64_t inserted = 0; // members not stored before
};

// In one transaction: every member with a bioguide id is inserted, or its rows sharing that id
// are merged into the lowest (trades, filings, tracking and alerts move with them) and updated
// to the roster's name, party and state.
Result<RosterCounts> applyRoster(Db& db, std::span<const parsers::RosterMember> members);

Result<void> setMeta(Db& db, std::string_view key, std::string_view value);

} // namespace congress::ingest_db
