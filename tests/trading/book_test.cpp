#include "trading/crypto_model/book.hpp"

#include "support.hpp"

namespace trading::crypto_model {
namespace {

using test::FailsWith;
using test::parsed;

std::string hlLevels(std::string_view bids, std::string_view asks, std::string_view time = "100") {
    return std::string{R"({"coin":"BTC","time":)"} + std::string{time} + R"(,"levels":[[)" +
           std::string{bids} + "],[" + std::string{asks} + "]]}";
}
std::string lv(std::string_view px, std::string_view sz = "1") {
    return std::string{R"({"px":")"} + std::string{px} + R"(","sz":")" + std::string{sz} + R"(","n":1})";
}

Book bookOf(std::string_view snapshot, double receivedAt = 1.0) {
    Book book;
    const auto result = book.replace(parsed(snapshot), BookFormat::hyperliquid, receivedAt);
    EXPECT_TRUE(result) << snapshot;
    return book;
}

std::vector<std::string> prices(std::span<const BookLevel> levels) {
    std::vector<std::string> out;
    for (const BookLevel& level : levels) out.push_back(level.price.str());
    return out;
}

TEST(Book, ReadsARecordedSnapshot) {
    QIV_FIXTURE_OR_FAIL(snapshot, "hyperliquid/rest/l2_book.json");
    Book book;
    ASSERT_TRUE(book.replace(*snapshot, BookFormat::hyperliquid, 12.5));
    EXPECT_EQ(book.bidCount, 20u);
    EXPECT_EQ(book.askCount, 20u);
    EXPECT_EQ(book.venueTime, 1689630203930u);
    EXPECT_EQ(book.receivedAt, 12.5);
    EXPECT_EQ(book.bids[0].price, "2.111");
    EXPECT_TRUE(book.check());
}

TEST(Book, AcceptsEmptySidesLockedBooksAndStringTimes) {
    const Book empty = bookOf(hlLevels("", ""));
    EXPECT_EQ(empty.bidCount + empty.askCount, 0u);
    EXPECT_EQ(empty.venueTime, 100u);
    EXPECT_EQ(bookOf(hlLevels(lv("100"), lv("100"))).askCount, 1u);
    EXPECT_EQ(bookOf(hlLevels(lv("100"), "", R"("1700000000000")")).venueTime, 1700000000000u);
}

TEST(Book, KeepsTheFirstTwentyLevels) {
    std::string bids;
    for (int i = 0; i < 25; ++i) bids += (i ? "," : "") + lv(std::to_string(1000 - i));
    const Book book = bookOf(hlLevels(bids, ""));
    EXPECT_EQ(book.bidCount, 20u);
    EXPECT_EQ(book.bids[19].price, "981");
}

TEST(Book, RefusesBadSnapshotsAndKeepsTheHeldBook) {
    const std::pair<std::string, Error> cases[] = {
        {hlLevels(lv("101") + "," + lv("100.50") + "," + lv("100.5"), ""), Error::UnsortedBook},
        {hlLevels("", lv("10") + "," + lv("9")), Error::UnsortedBook},
        {hlLevels(lv("100"), lv("99.99")), Error::CrossedBook},
        {hlLevels(lv("100", "0"), ""), Error::AmountMustBePositive},
        {hlLevels(lv("100", "0.000"), ""), Error::AmountMustBePositive},
        {hlLevels(R"({"px":"100","sz":1.5})", ""), Error::InvalidDecimal},
        {hlLevels(R"({"px":"100"})", ""), Error::InvalidDecimal},
        {hlLevels(lv("-1"), ""), Error::InvalidDecimal},
        {hlLevels(lv("1." + std::string(19, '1')), ""), Error::InvalidDecimal},
        {hlLevels(lv(std::string(37, '0') + "1.5"), ""), Error::InvalidText}, // 40 bytes
        {hlLevels("", "", "0"), Error::InvalidBook},
        {hlLevels("", "", "-5"), Error::InvalidBook},
        {hlLevels("", "", "1.5"), Error::InvalidBook},
        {hlLevels("", "", R"("12a")"), Error::InvalidBook},
        {R"({"levels":[[],[]]})", Error::InvalidBook},
        {R"({"time":5,"levels":[[]]})", Error::InvalidBook},
        {R"({"time":5,"levels":{}})", Error::InvalidBook},
    };
    const Book held = bookOf(hlLevels(lv("50"), lv("51"), "1"));
    for (const auto& [snapshot, error] : cases) {
        Book book = held;
        EXPECT_THAT(book.replace(parsed(snapshot), BookFormat::hyperliquid, 2.0), FailsWith(error))
            << snapshot;
        EXPECT_EQ(book, held) << snapshot;
    }
}

TEST(Book, IgnoresOlderSnapshotsOnlyAfterValidating) {
    Book book = bookOf(hlLevels(lv("50"), lv("51"), "1000"));
    const Book held = book;
    EXPECT_TRUE(book.replace(parsed(hlLevels(lv("60"), lv("61"), "999")), BookFormat::hyperliquid, 2.0));
    EXPECT_EQ(book, held);
    EXPECT_THAT(book.replace(parsed(hlLevels(lv("60"), lv("59"), "999")), BookFormat::hyperliquid, 2.0),
                FailsWith(Error::CrossedBook));
    EXPECT_TRUE(book.replace(parsed(hlLevels(lv("60"), lv("61"), "1000")), BookFormat::hyperliquid, 3.0));
    EXPECT_EQ(book.bids[0].price, "60");
    EXPECT_EQ(book.receivedAt, 3.0);
}

TEST(Book, ReadsDeriveLevelsInBothShapes) {
    const std::string snapshot =
        R"({"timestamp":"1700000000000","bids":[["100.5","2"],{"price":"100","amount":"3"}],"asks":[["101","1","x"]]})";
    Book book;
    ASSERT_TRUE(book.replace(parsed(snapshot), BookFormat::derive, 1.0));
    EXPECT_EQ(prices(book.bidLevels()), (std::vector<std::string>{"100.5", "100"}));
    EXPECT_EQ(book.asks[0].size, "1");

    Book onlyBids;
    EXPECT_TRUE(onlyBids.replace(parsed(R"({"timestamp":5,"bids":[["1","1"]],"asks":null})"),
                                 BookFormat::derive, 1.0));
    EXPECT_EQ(onlyBids.askCount, 0u);
    EXPECT_THAT(onlyBids.replace(parsed(R"({"timestamp":6,"bids":[["1"]]})"), BookFormat::derive, 1.0),
                FailsWith(Error::InvalidDecimal));
    EXPECT_THAT(onlyBids.replace(parsed(R"({"time":6,"bids":[]})"), BookFormat::derive, 1.0),
                FailsWith(Error::InvalidBook));
}

TEST(Book, BestBidAndOfferMergesOverTheDepth) {
    Book book =
        bookOf(hlLevels(lv("102") + "," + lv("101") + "," + lv("100"), lv("103") + "," + lv("104"), "10"));
    ASSERT_TRUE(book.updateBbo(parsed(R"({"time":11,"bbo":[{"px":"101.5","sz":"7"},null]})"), 4.0));
    EXPECT_EQ(prices(book.bidLevels()), (std::vector<std::string>{"101.5", "101", "100"}));
    EXPECT_EQ(book.askCount, 0u);
    EXPECT_EQ(book.venueTime, 11u);
    EXPECT_EQ(book.receivedAt, 4.0);
    EXPECT_TRUE(book.check());

    ASSERT_TRUE(book.updateBbo(
        parsed(R"({"time":11,"bbo":[{"px":"100.5","sz":"1"},{"px":"100.5","sz":"1"}]})"), 5.0));
    EXPECT_EQ(prices(book.bidLevels()), (std::vector<std::string>{"100.5", "100"}));
    EXPECT_EQ(prices(book.askLevels()), (std::vector<std::string>{"100.5"}));
}

TEST(Book, BestBidAndOfferFailuresAndStaleMessages) {
    const Book held = bookOf(hlLevels(lv("100"), lv("101"), "10"));
    const std::pair<std::string_view, Error> cases[] = {
        {R"({"time":11,"bbo":[{"px":"100","sz":"1"}]})", Error::InvalidBook},
        {R"({"time":11})", Error::InvalidBook},
        {R"({"time":0,"bbo":[null,null]})", Error::InvalidBook},
        {R"({"time":11,"bbo":[{"px":"100","sz":"1"},{"px":"99","sz":"1"}]})", Error::CrossedBook},
        {R"({"time":11,"bbo":[{"px":"x","sz":"1"},null]})", Error::InvalidDecimal},
    };
    for (const auto& [message, error] : cases) {
        Book book = held;
        EXPECT_THAT(book.updateBbo(parsed(message), 2.0), FailsWith(error)) << message;
        EXPECT_EQ(book, held) << message;
    }
    Book book = held;
    EXPECT_TRUE(book.updateBbo(parsed(R"({"time":9,"bbo":"garbage"})"), 2.0)) << "older: never read";
    EXPECT_EQ(book, held);
}

TEST(Book, RetainsOnlyAStrictlyNewerBest) {
    Book fresh = bookOf(hlLevels(lv("100") + "," + lv("99"), lv("101") + "," + lv("102"), "20"), 7.0);
    Book same = bookOf(hlLevels(lv("100.5"), lv("100.7"), "20"), 8.0);
    Book before = fresh;
    ASSERT_TRUE(fresh.retainNewerBest(same));
    EXPECT_EQ(fresh, before);

    const Book newer = bookOf(hlLevels(lv("99.5"), "", "21"), 9.0);
    ASSERT_TRUE(fresh.retainNewerBest(newer));
    EXPECT_EQ(prices(fresh.bidLevels()), (std::vector<std::string>{"99.5", "99"}));
    EXPECT_EQ(fresh.askCount, 0u);
    EXPECT_EQ(fresh.venueTime, 21u);
    EXPECT_EQ(fresh.receivedAt, 9.0);
}

TEST(Book, MergesFastTopOfBook) {
    Book book = bookOf(hlLevels(lv("102") + "," + lv("101") + "," + lv("99") + "," + lv("98"), ""));
    std::vector<BookLevel> top;
    for (const char* price : {"104", "103.5", "102", "101", "100"}) top.push_back(*makeLevel(price, "1"));

    BookLevels five = book.bids;
    const std::size_t fiveCount = mergeTop(five, book.bidCount, top, BookSide::bids);
    EXPECT_EQ(prices({five.data(), fiveCount}),
              (std::vector<std::string>{"104", "103.5", "102", "101", "100", "99", "98"}));

    BookLevels four = book.bids;
    const std::size_t fourCount = mergeTop(four, book.bidCount, std::span{top}.first(4), BookSide::bids);
    EXPECT_EQ(prices({four.data(), fourCount}), (std::vector<std::string>{"104", "103.5", "102", "101"}));
    EXPECT_EQ(four[4], BookLevel{}) << "slots past the count are zero";
}

TEST(Book, SumsDepthExactly) {
    const Book book = bookOf(
        hlLevels(lv("3", "0.1") + "," + lv("2", "0.2") + "," + lv("1", "1000000000000.000000000001"), ""));
    const auto totals = cumulativeSizes(book.bidLevels());
    ASSERT_TRUE(totals);
    EXPECT_EQ((*totals)[1].canonicalText(), "0.3");
    EXPECT_EQ((*totals)[2].canonicalText(), "1000000000000.300000000001");
}

} // namespace
} // namespace trading::crypto_model
