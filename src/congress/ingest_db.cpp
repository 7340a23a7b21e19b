#include "congress/ingest_db.hpp"
#include "congress/sql.hpp"

#include <vector>

namespace congress::ingest_db {
namespace {

// Moves everything of a duplicate politician row to the kept row, then deletes the duplicate.
Result<void> merge(sql::Database& db, std::int64_t kept, std::int64_t duplicate) {
    constexpr std::string_view moves[] = {
        "UPDATE trades SET politician_id=?1 WHERE politician_id=?2",
        "UPDATE filings SET politician_id=?1 WHERE politician_id=?2",
        "UPDATE OR IGNORE tracked SET politician_id=?1 WHERE politician_id=?2",
        "UPDATE alerts SET politician_id=?1 WHERE politician_id=?2",
    };
    for (const std::string_view text : moves) {
        auto move = TRY(sql::prepare(db, text));
        move.bind(1, kept).bind(2, duplicate);
        TRY(sql::run(move));
    }
    // A tracked row that could not move (the kept row is tracked already) goes with the duplicate.
    constexpr std::string_view deletes[] = {
        "DELETE FROM tracked WHERE politician_id=?1",
        "DELETE FROM politicians WHERE id=?1",
    };
    for (const std::string_view text : deletes) {
        auto remove = TRY(sql::prepare(db, text));
        remove.bind(1, duplicate);
        TRY(sql::run(remove));
    }
    return {};
}

Result<std::uint64_t> updateKept(sql::Database& db, std::int64_t kept, const parsers::RosterMember& member) {
    auto update = TRY(sql::prepare(
        db, "UPDATE OR IGNORE politicians SET name=?2,party=CASE WHEN ?3<>'?' THEN ?3 ELSE party END,"
            "state=CASE WHEN length(?4)>0 THEN ?4 ELSE state END WHERE id=?1 AND (name<>?2 OR (?3<>'?' AND "
            "party<>?3) "
            "OR (length(?4)>0 AND (state IS NULL OR state<>?4)))"));
    update.bind(1, kept);
    TRY(sql::bindText(update, 2, member.displayName));
    TRY(sql::bindText(update, 3, partyText(member.party)));
    TRY(sql::bindText(update, 4, member.state));
    TRY(sql::run(update));
    return static_cast<std::uint64_t>(db.changes());
}

} // namespace

Result<RosterCounts> applyRoster(Db& db, std::span<const parsers::RosterMember> members) {
    RosterCounts counts;
    sql::Database& connection = db.connection();
    TRY(sql::transaction(connection, [&]() -> Result<void> {
        for (const parsers::RosterMember& member : members) {
            if (!member.bioguide) continue;
            auto find =
                TRY(sql::prepare(connection, "SELECT id FROM politicians WHERE bioguide=?1 ORDER BY id"));
            TRY(sql::bindText(find, 1, *member.bioguide));
            std::vector<std::int64_t> ids;
            while (TRY(sql::step(find))) ids.push_back(find.integer(0));

            if (ids.empty()) {
                TRY(db.upsertPolitician({member.displayName, member.chamber, member.party, member.state,
                                         member.district, member.bioguide}));
                ++counts.inserted;
                continue;
            }
            for (std::size_t i = 1; i < ids.size(); ++i) {
                TRY(merge(connection, ids.front(), ids[i]));
                ++counts.merged;
            }
            counts.updated += TRY(updateKept(connection, ids.front(), member));
        }
        return {};
    }));
    return counts;
}

Result<void> setMeta(Db& db, std::string_view key, std::string_view value) {
    auto statement = TRY(sql::prepare(
        db.connection(),
        "INSERT INTO meta(key,value)VALUES(?1,?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value"));
    TRY(sql::bindText(statement, 1, key));
    TRY(sql::bindText(statement, 2, value));
    return sql::run(statement);
}

} // namespace congress::ingest_db
