// One RAII wrapper over SQLite: a database handle and prepared statements with typed binds.
// Every call reports failure as `StorageFailure`; the last SQLite message is kept for logs.
#pragma once

#include "base/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace base::sqlite {

class Statement;

enum class Journal { keep, writeAheadLog };

class Database {
public:
    // Opens read-write (created when missing) with full mutex and a 3000 ms busy time-out.
    static Result<Database> open(const std::filesystem::path& path, Journal journal = Journal::keep);
    static Result<Database> openMemory();

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Runs one or more statements that return no rows.
    Result<void> exec(std::string_view sql);
    Result<Statement> prepare(std::string_view sql);

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT, rolling back when it fails.
    template <typename Body>
    Result<void> transaction(Body&& body) {
        TRY(exec("BEGIN IMMEDIATE"));
        if (Result<void> outcome = body(); !outcome) {
            (void)exec("ROLLBACK");
            return outcome;
        }
        if (Result<void> committed = exec("COMMIT"); !committed) {
            // A failed COMMIT can leave the transaction open; end it so the next one can begin.
            (void)exec("ROLLBACK");
            return committed;
        }
        return {};
    }

    std::int64_t lastInsertId() const;
    int changes() const;
    std::string lastMessage() const;
    sqlite3* handle() const { return db_; }

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Binds are 1-based, as in SQL.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindNull(int index);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }

    // True while a row is available; false once the statement is done.
    Result<bool> step();
    // Steps a statement that returns no rows.
    Result<void> run();
    Result<void> reset();

    // Columns are 0-based, as in SQLite's API.
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string_view text(int column) const;
    bool isNull(int column) const;

private:
    friend class Database;
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    sqlite3_stmt* statement_ = nullptr;
    bool failed_ = false;
};

} // namespace base::sqlite
