// Opening the disclosure database, its schema, and the small statements of the store: counts,
// tracked politicians, known filings, politicians, meta values, alerts and the legacy import.
#include "congress/congress.hpp"
#include "congress/sql.hpp"
#include "congress/text_util.hpp"

#include <sqlite3.h>

namespace congress {
namespace {

constexpr int busyTimeoutMs = 3000;

// Every statement keeps an existing store as it is.
constexpr std::string_view schema = R"sql(
CREATE TABLE IF NOT EXISTS politicians(
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  chamber TEXT NOT NULL,
  party TEXT NOT NULL DEFAULT '?',
  state TEXT,
  district TEXT,
  bioguide TEXT,
  UNIQUE(chamber, name));
CREATE TABLE IF NOT EXISTS filings(
  id TEXT PRIMARY KEY,
  chamber TEXT NOT NULL,
  politician_id INTEGER NOT NULL REFERENCES politicians(id),
  filed_date TEXT NOT NULL,
  url TEXT NOT NULL,
  kind TEXT NOT NULL,
  status TEXT NOT NULL,
  error TEXT,
  is_amendment INTEGER NOT NULL DEFAULT 0,
  fetched_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS trades(
  id INTEGER PRIMARY KEY,
  filing_id TEXT NOT NULL REFERENCES filings(id) ON DELETE CASCADE,
  row_idx INTEGER NOT NULL,
  politician_id INTEGER NOT NULL REFERENCES politicians(id),
  ticker TEXT,
  asset_name TEXT NOT NULL,
  asset_type TEXT,
  owner TEXT,
  tx_type TEXT NOT NULL,
  amount_min INTEGER,
  amount_max INTEGER,
  tx_date TEXT NOT NULL,
  notification_date TEXT,
  filed_date TEXT NOT NULL,
  comment TEXT,
  UNIQUE(filing_id, row_idx));
-- Tickers are matched without regard to case, so their index collates the same way.
CREATE INDEX IF NOT EXISTS trades_ticker ON trades(ticker COLLATE NOCASE, tx_date);
CREATE INDEX IF NOT EXISTS trades_politician ON trades(politician_id, tx_date);
CREATE INDEX IF NOT EXISTS trades_filed ON trades(filed_date DESC, id DESC);
CREATE TABLE IF NOT EXISTS tracked(politician_id INTEGER PRIMARY KEY REFERENCES politicians(id));
CREATE TABLE IF NOT EXISTS alerts(
  id INTEGER PRIMARY KEY,
  politician_id INTEGER NOT NULL REFERENCES politicians(id),
  filing_id TEXT NOT NULL UNIQUE,
  created_at INTEGER NOT NULL,
  message TEXT NOT NULL,
  seen INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

Result<void> applySchema(base::sqlite::Database& connection) {
    // The pragma has no effect inside a transaction, so it goes first.
    TRY(sql::exec(connection, "PRAGMA foreign_keys=ON;"));
    // One transaction for the whole script: a fresh file is written and synced once, not once for
    // each of its tables and indexes.
    return sql::transaction(connection, [&] { return sql::exec(connection, schema); });
}

Result<std::optional<std::int64_t>> firstId(base::sqlite::Statement& statement) {
    if (!TRY(sql::step(statement))) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{statement.integer(0)};
}

Result<std::int64_t> count(base::sqlite::Statement& statement) {
    TRY(sql::row(statement));
    const std::int64_t value = statement.integer(0);
    if (value < 0) return fail(Error::DatabaseError);
    return value;
}

// An owned connection of the SQLite C interface, for the legacy file opened read-only.
struct LegacyConnection {
    sqlite3* handle = nullptr;
    ~LegacyConnection() { sqlite3_close(handle); }
};

} // namespace

Result<Db> Db::open(const std::filesystem::path& path) {
    auto connection = base::sqlite::Database::open(path);
    if (!connection) return fail(Error::DatabaseOpenFailed);
    return prepared(std::move(*connection));
}

Result<Db> Db::openMemory() {
    auto connection = base::sqlite::Database::openMemory();
    if (!connection) return fail(Error::DatabaseOpenFailed);
    return prepared(std::move(*connection));
}

Result<Db> Db::prepared(base::sqlite::Database connection) {
    TRY(applySchema(connection));
    return Db{std::move(connection)};
}

Result<Stats> Db::stats() {
    auto statement = TRY(sql::prepare(connection_, "SELECT (SELECT COUNT(*) FROM politicians),(SELECT "
                                                   "COUNT(*) FROM filings),(SELECT COUNT(*) FROM trades),"
                                                   "(SELECT COUNT(*) FROM filings WHERE status='scanned')"));
    TRY(sql::row(statement));
    return Stats{statement.integer(0), statement.integer(1), statement.integer(2), statement.integer(3)};
}

Result<bool> Db::isTracked(std::int64_t politicianId) {
    auto statement = TRY(sql::prepare(connection_, "SELECT 1 FROM tracked WHERE politician_id=?1"));
    statement.bind(1, politicianId);
    return sql::step(statement);
}

Result<void> Db::setTracked(std::int64_t politicianId, Tracking tracking) {
    auto statement = TRY(sql::prepare(
        connection_, tracking == Tracking::track ? "INSERT OR IGNORE INTO tracked(politician_id) VALUES(?1)"
                                                 : "DELETE FROM tracked WHERE politician_id=?1"));
    statement.bind(1, politicianId);
    return sql::run(statement);
}

Result<bool> Db::knownFiling(std::string_view filingId) {
    auto statement = TRY(sql::prepare(connection_, "SELECT 1 FROM filings WHERE id=?1 AND status<>'error'"));
    TRY(sql::bindText(statement, 1, filingId));
    return sql::step(statement);
}

Result<std::int64_t> Db::upsertPolitician(const PoliticianInput& politician) {
    if (text_util::trim(politician.name, " \t\r\n").empty()) return fail(Error::InvalidRecord);
    const std::string_view chamber = chamberText(politician.chamber);
    const std::string_view party = partyText(politician.party);

    if (politician.bioguide) {
        auto find = TRY(
            sql::prepare(connection_, "SELECT id FROM politicians WHERE bioguide=?1 ORDER BY id LIMIT 1"));
        TRY(sql::bindText(find, 1, politician.bioguide));
        if (const auto id = TRY(firstId(find))) {
            // A rename that would collide with another row's chamber and name is ignored.
            auto update = TRY(sql::prepare(
                connection_, "UPDATE OR IGNORE politicians SET name=?2,chamber=?3,party=CASE WHEN ?4<>'?' "
                             "THEN ?4 ELSE party END,"
                             "state=coalesce(?5,state),district=coalesce(?6,district) WHERE id=?1"));
            update.bind(1, *id);
            TRY(sql::bindText(update, 2, politician.name));
            TRY(sql::bindText(update, 3, chamber));
            TRY(sql::bindText(update, 4, party));
            TRY(sql::bindText(update, 5, politician.state));
            TRY(sql::bindText(update, 6, politician.district));
            TRY(sql::run(update));
            return *id;
        }
    }

    auto insert = TRY(sql::prepare(
        connection_,
        "INSERT INTO politicians(name,chamber,party,state,district,bioguide) VALUES(?1,?2,?3,?4,?5,?6) "
        "ON CONFLICT(chamber,name) DO UPDATE SET party=CASE WHEN excluded.party<>'?' THEN excluded.party "
        "ELSE party END,"
        "state=coalesce(excluded.state,state),district=coalesce(excluded.district,district),"
        "bioguide=coalesce(excluded.bioguide,bioguide)"));
    TRY(sql::bindText(insert, 1, politician.name));
    TRY(sql::bindText(insert, 2, chamber));
    TRY(sql::bindText(insert, 3, party));
    TRY(sql::bindText(insert, 4, politician.state));
    TRY(sql::bindText(insert, 5, politician.district));
    TRY(sql::bindText(insert, 6, politician.bioguide));
    TRY(sql::run(insert));

    auto find = TRY(sql::prepare(connection_, "SELECT id FROM politicians WHERE chamber=?1 AND name=?2"));
    TRY(sql::bindText(find, 1, chamber));
    TRY(sql::bindText(find, 2, politician.name));
    const auto id = TRY(firstId(find));
    if (!id) return fail(Error::DatabaseError);
    return *id;
}

Result<std::optional<std::string>> Db::meta(std::string_view key) {
    auto statement = TRY(sql::prepare(connection_, "SELECT value FROM meta WHERE key=?1"));
    TRY(sql::bindText(statement, 1, key));
    if (!TRY(sql::step(statement))) return std::optional<std::string>{};
    return std::optional<std::string>{std::string{statement.text(0)}};
}

Result<Rows<Alert>> Db::alertWindow(AlertScope scope, std::int64_t offset, std::int64_t limit) {
    if (offset < 0) return fail(Error::InvalidQuery);
    auto statement = TRY(sql::prepare(
        connection_,
        "SELECT a.id,a.politician_id,p.name,a.filing_id,a.created_at,a.message,a.seen FROM alerts a "
        "JOIN politicians p ON p.id=a.politician_id WHERE (?1=0 OR a.seen=0) ORDER BY a.id DESC LIMIT ?2 "
        "OFFSET ?3"));
    statement.bind(1, std::int64_t{scope == AlertScope::unseenOnly}).bind(2, limit).bind(3, offset);
    Rows<Alert> rows;
    while (TRY(sql::step(statement))) {
        rows.push_back({statement.integer(0), statement.integer(1), std::string{statement.text(2)},
                        std::string{statement.text(3)}, statement.integer(4), std::string{statement.text(5)},
                        statement.integer(6) != 0});
    }
    return rows;
}

Result<std::int64_t> Db::alertCount(AlertScope scope) {
    auto statement = TRY(sql::prepare(
        connection_,
        "SELECT COUNT(*) FROM alerts a JOIN politicians p ON p.id=a.politician_id WHERE (?1=0 OR a.seen=0)"));
    statement.bind(1, std::int64_t{scope == AlertScope::unseenOnly});
    return count(statement);
}

Result<void> Db::markAlertsSeen() { return sql::exec(connection_, "UPDATE alerts SET seen=1 WHERE seen=0"); }

Result<void> Db::importReadOnly(const std::filesystem::path& legacyPath) {
    {
        // Finalised before the copy: an unfinished read would keep the store locked.
        auto foreign = TRY(sql::prepare(
            connection_, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT IN "
                         "('politicians','filings','trades','tracked','alerts','meta','sqlite_sequence')"));
        if (!TRY(sql::step(foreign)) || foreign.integer(0) != 0) return fail(Error::StoreNotEmpty);
    }
    const Stats held = TRY(stats());
    if (held.politicians != 0 || held.filings != 0 || held.trades != 0) return fail(Error::StoreNotEmpty);

    LegacyConnection legacy;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(legacyPath.c_str(), &legacy.handle, flags, nullptr) != SQLITE_OK)
        return fail(Error::DatabaseOpenFailed);
    if (sqlite3_busy_timeout(legacy.handle, busyTimeoutMs) != SQLITE_OK) return fail(Error::DatabaseError);

    sqlite3_backup* backup = sqlite3_backup_init(connection_.handle(), "main", legacy.handle, "main");
    if (backup == nullptr) return fail(Error::DatabaseError);
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE || finished != SQLITE_OK) return fail(Error::DatabaseError);

    // An older file may lack tables or indexes of this schema; adding them changes none of its rows.
    return applySchema(connection_);
}

} // namespace congress
