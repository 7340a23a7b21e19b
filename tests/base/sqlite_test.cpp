#include "base/sqlite.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

using base::Error;
using base::Result;
using base::sqlite::Database;

// Whatever the umask allows, a store and its write-ahead log are readable by their owner alone.
TEST(Sqlite, CreatesItsFilesForTheOwnerAlone) {
    test_support::TempDir folder;
    const mode_t before = ::umask(022);
    {
        auto db = Database::open(folder.path() / "store.sqlite3", base::sqlite::Journal::writeAheadLog);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE t(x); INSERT INTO t VALUES(1)"));
        for (const char* name : {"store.sqlite3", "store.sqlite3-wal"}) {
            const auto mode = std::filesystem::status(folder.path() / name).permissions();
            EXPECT_EQ(mode & std::filesystem::perms::all,
                      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
                << name;
        }
    }
    ::umask(before);
}

TEST(Sqlite, BindsAndReadsEachType) {
    auto db = Database::openMemory().value();
    ASSERT_TRUE(db.exec("CREATE TABLE t (i INTEGER, r REAL, s TEXT, n INTEGER)"));
    auto insert = db.prepare("INSERT INTO t VALUES (?, ?, ?, ?)").value();
    ASSERT_TRUE(insert.bind(1, std::int64_t{-7})
                    .bind(2, 2.5)
                    .bind(3, std::string_view{"caf\xC3\xA9"})
                    .bind(4, std::optional<std::int64_t>{})
                    .run());

    auto select = db.prepare("SELECT i, r, s, n FROM t").value();
    ASSERT_TRUE(select.step().value());
    EXPECT_EQ(select.integer(0), -7);
    EXPECT_EQ(select.real(1), 2.5);
    EXPECT_EQ(select.text(2), "caf\xC3\xA9");
    EXPECT_TRUE(select.isNull(3));
    EXPECT_FALSE(select.step().value());

    // An empty text is text, never NULL, even from a view that holds no pointer.
    auto empty = db.prepare("SELECT ? IS NULL, length(?)").value();
    ASSERT_TRUE(empty.bind(1, std::string_view{}).bind(2, std::string_view{}).step().value());
    EXPECT_EQ(empty.integer(0), 0);
    EXPECT_EQ(empty.integer(1), 0);
}

TEST(Sqlite, TransactionRollsBackWhenTheBodyFails) {
    auto db = Database::openMemory().value();
    ASSERT_TRUE(db.exec("CREATE TABLE t (v INTEGER)"));
    const Result<void> outcome = db.transaction([&]() -> Result<void> {
        TRY(db.exec("INSERT INTO t VALUES (1)"));
        return base::fail(Error::InvalidInput);
    });
    EXPECT_EQ(outcome.error(), Error::InvalidInput);
    auto count = db.prepare("SELECT count(*) FROM t").value();
    ASSERT_TRUE(count.step().value());
    EXPECT_EQ(count.integer(0), 0);
}

TEST(Sqlite, FailuresAreStorageFailures) {
    auto db = Database::openMemory().value();
    EXPECT_EQ(db.exec("NOT SQL").error(), Error::StorageFailure);
    EXPECT_EQ(db.prepare("SELECT * FROM missing").error(), Error::StorageFailure);
    EXPECT_FALSE(db.lastMessage().empty());
    EXPECT_EQ(Database::open("/nonexistent-folder/x.sqlite3").error(), Error::StorageFailure);
}

} // namespace
