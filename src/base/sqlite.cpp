#include "base/sqlite.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace base::sqlite {
namespace {

constexpr int busyTimeoutMs = 3000;

// A store this program creates is its owner's alone: SQLite would create it readable by everyone
// that the umask allows, and gives its journal files the main file's permissions.
Result<void> createOwnerOnly(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(Error::StorageFailure);
    ::close(fd);
    return {};
}

} // namespace

Result<Database> Database::open(const std::filesystem::path& path, Journal journal) {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    TRY(createOwnerOnly(path));
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return fail(Error::StorageFailure);
    }
    Database database{db};
    sqlite3_busy_timeout(db, busyTimeoutMs);
    if (journal == Journal::writeAheadLog) TRY(database.exec("PRAGMA journal_mode=WAL"));
    return database;
}

Result<Database> Database::openMemory() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return fail(Error::StorageFailure);
    }
    return Database{db};
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Database::~Database() { sqlite3_close(db_); }

Result<void> Database::exec(std::string_view sql) {
    const std::string owned{sql};
    if (sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(Error::StorageFailure);
    return {};
}

Result<Statement> Database::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return fail(Error::StorageFailure);
    }
    return Statement{statement};
}

std::int64_t Database::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }
std::string Database::lastMessage() const { return db_ ? sqlite3_errmsg(db_) : "closed"; }

Statement::Statement(Statement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), failed_(other.failed_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
        failed_ = other.failed_;
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(statement_); }

Statement& Statement::bind(int index, std::int64_t value) {
    failed_ |= sqlite3_bind_int64(statement_, index, value) != SQLITE_OK;
    return *this;
}

Statement& Statement::bind(int index, double value) {
    failed_ |= sqlite3_bind_double(statement_, index, value) != SQLITE_OK;
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // An empty view may hold no pointer, which SQLite would bind as NULL rather than as "".
    const char* bytes = text.data() != nullptr ? text.data() : "";
    failed_ |= sqlite3_bind_text64(statement_, index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
               SQLITE_OK;
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    failed_ |=
        sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK;
    return *this;
}

Statement& Statement::bindNull(int index) {
    failed_ |= sqlite3_bind_null(statement_, index) != SQLITE_OK;
    return *this;
}

Result<bool> Statement::step() {
    if (failed_) return fail(Error::StorageFailure);
    switch (sqlite3_step(statement_)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        return fail(Error::StorageFailure);
    }
}

Result<void> Statement::run() {
    while (TRY(step())) {}
    return {};
}

Result<void> Statement::reset() {
    failed_ = false;
    sqlite3_clear_bindings(statement_);
    if (sqlite3_reset(statement_) != SQLITE_OK) return fail(Error::StorageFailure);
    return {};
}

std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }
double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string_view Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (bytes == nullptr) return {};
    return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

bool Statement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

} // namespace base::sqlite
