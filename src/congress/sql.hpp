// How the disclosure code talks to SQLite: the store's own error names over the wrapper's, a
// bound-text limit, and a transaction that also rolls back when its commit fails.
#pragma once

#include "base/result.hpp"
#include "base/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace congress::sql {

using base::Error;
using base::fail;
using base::Result;
using base::sqlite::Database;
using base::sqlite::Statement;

// SQLite takes text lengths as int: texts of 2^31 bytes or more are refused before binding.
inline constexpr std::size_t maxBoundText = 0x7fffffff;

// Every SQLite failure is `DatabaseError` to the disclosure code.
template <typename T>
Result<T> checked(Result<T> result) {
    if (!result && result.error() == Error::StorageFailure) return fail(Error::DatabaseError);
    return result;
}

inline Result<Statement> prepare(Database& db, std::string_view text) {
    if (text.size() > maxBoundText) return fail(Error::InvalidQuery);
    return checked(db.prepare(text));
}

inline Result<void> exec(Database& db, std::string_view text) { return checked(db.exec(text)); }

inline Result<void> bindText(Statement& statement, int index, std::optional<std::string_view> text) {
    if (!text) {
        statement.bindNull(index);
        return {};
    }
    if (text->size() > maxBoundText) return fail(Error::InvalidQuery);
    // An empty view may have no data pointer, which SQLite would bind as NULL.
    statement.bind(index, text->empty() ? std::string_view{""} : *text);
    return {};
}

inline Result<bool> step(Statement& statement) { return checked(statement.step()); }
inline Result<void> run(Statement& statement) { return checked(statement.run()); }

// Steps a statement that must return a row.
inline Result<void> row(Statement& statement) {
    if (!TRY(step(statement))) return fail(Error::DatabaseError);
    return {};
}

inline std::optional<std::string> optionalText(const Statement& statement, int column) {
    if (statement.isNull(column)) return std::nullopt;
    return std::string{statement.text(column)};
}

// Runs `body` between BEGIN IMMEDIATE and COMMIT; any failure, the commit's included, rolls back.
template <typename Body>
Result<void> transaction(Database& db, Body&& body) {
    TRY(exec(db, "BEGIN IMMEDIATE"));
    Result<void> outcome = body();
    if (outcome) outcome = exec(db, "COMMIT");
    if (!outcome) (void)db.exec("ROLLBACK");
    return outcome;
}

} // namespace congress::sql
