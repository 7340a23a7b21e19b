#include "trading/crypto_model/book_message.hpp"

#include "support.hpp"

namespace trading::crypto_model {
namespace {

using test::FailsWith;
using test::parsed;

// Applies the message's data to `book` both through the tree and through the direct reader, and
// checks that the two agree on the result and on the book.
void expectSamePath(std::string_view channel, const std::string& data, const Book& held) {
    const std::string message =
        std::string{R"({"channel":")"} + std::string{channel} + R"(","data":)" + data + "}";
    Book throughTree = held;
    Book direct = held;
    const bool snapshot = channel == "l2Book";
    const auto treeResult = snapshot ? throughTree.replace(parsed(data), BookFormat::hyperliquid, 2.0)
                                     : throughTree.updateBbo(parsed(data), 2.0);
    const auto read = readBookMessage(message);
    ASSERT_TRUE(read) << message;
    EXPECT_EQ(read->channel, snapshot ? BookChannel::l2Book : BookChannel::bbo);
    const auto directResult = snapshot ? direct.replace(read->data, 2.0) : direct.updateBbo(read->data, 2.0);
    EXPECT_EQ(treeResult.has_value(), directResult.has_value()) << message;
    if (!treeResult && !directResult) {
        EXPECT_EQ(base::errorName(treeResult.error()), base::errorName(directResult.error())) << message;
    }
    EXPECT_EQ(throughTree, direct) << message;
}

TEST(BookMessage, ReadsSnapshotsAsTheTreeDoes) {
    Book held;
    ASSERT_TRUE(
        held.replace(parsed(R"({"time":50,"levels":[[{"px":"10","sz":"1"}],[{"px":"11","sz":"1"}]]})"),
                     BookFormat::hyperliquid, 1.0));
    std::string twentyFive;
    for (int i = 0; i < 25; ++i)
        twentyFive += std::string{i ? "," : ""} + R"({"px":")" + std::to_string(1000 - i) + R"(","sz":"1"})";
    const std::string snapshots[] = {
        R"({"coin":"BTC","time":100,"levels":[[{"px":"101","sz":"2","n":3}],[{"px":"102","sz":"1"}]]})",
        R"({"time":"100","levels":[[],[]]})",
        R"({"time":100,"levels":[[)" + twentyFive + R"(],[]]})",
        R"({"time":100,"levels":[[{"px":"101"},{"px":"100","sz":"1"}],[]]})",
        R"({"time":100,"levels":[[{"px":"101","sz":"1"},{"px":"101.0","sz":"1"}],[]]})",
        R"({"time":100,"levels":[[{"px":"101","sz":"1"}],[{"px":"100","sz":"1"}]]})",
        R"({"time":100,"levels":[[{"px":"101","sz":0}],[]]})",
        R"({"time":100,"levels":[[{"px":"1\u0030","sz":"1","px":"99"}],[]]})",
        R"({"time":100,"time":5,"levels":[[5,{"px":"1"}],{}]})",
        R"({"time":100,"levels":[{"a":[1,{"b":2}]},[{"n":{"px":"9"},"px":"3","sz":"1"}]],"levels":[[],[]]})",
        R"({"time":100,"levels":[[],[],[]]})",
        R"({"time":100,"levels":{}})",
        R"({"time":-1,"levels":[[],[]]})",
        R"({"time":1.5,"levels":[[],[]]})",
        R"({"time":"0100","levels":[[],[]]})",
        R"({"time":18446744073709551615,"levels":[[],[]]})",
        R"({"time":18446744073709551616,"levels":[[],[]]})",
        R"({"time":49,"levels":[[{"px":"1","sz":"1"}],[]]})",
        R"({"time":100,"levels":[[{"px":")" + std::string(41, '1') + R"(","sz":"1"}],[]]})",
        R"({"time":100,"levels":[[{"px":")" + std::string(37, '0') + R"(1.5","sz":"1"}],[]]})",
        R"({"levels":[[],[]]})",
        R"("data")",
    };
    for (const auto& snapshot : snapshots) expectSamePath("l2Book", snapshot, held);
}

TEST(BookMessage, ReadsBestBidAndOfferAsTheTreeDoes) {
    Book held;
    ASSERT_TRUE(held.replace(
        parsed(R"({"time":50,"levels":[[{"px":"10","sz":"1"},{"px":"9","sz":"1"}],[{"px":"11","sz":"1"}]]})"),
        BookFormat::hyperliquid, 1.0));
    const std::string messages[] = {
        R"({"coin":"BTC","time":60,"bbo":[{"px":"9.5","sz":"2","n":1},null]})",
        R"({"time":60,"bbo":[null,{"px":"10.5","sz":"2"}]})",
        R"({"time":60,"bbo":[{"px":"10","sz":"2"},{"px":"9","sz":"2"}]})",
        R"({"time":60,"bbo":[{"px":"10","sz":"2"}]})",
        R"({"time":60,"bbo":[7,null]})",
        R"({"time":60,"bbo":[[],null]})",
        R"({"time":49,"bbo":"ignored"})",
        R"({"time":0,"bbo":[null,null]})",
    };
    for (const auto& message : messages) expectSamePath("bbo", message, held);
}

TEST(BookMessage, KeepsCoinAndFastFlag) {
    const auto message = readBookMessage(
        R"({"channel":"l2Book","data":{"coin":"@1\"07","time":5,"levels":[[],[]],"fast":true}})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->coin, "@1\"07");
    EXPECT_TRUE(message->fast);
    EXPECT_FALSE(readBookMessage(R"({"channel":"l2Book","data":{"fast":1}})")->fast);
}

TEST(BookMessage, ReadsKeysWrittenWithEscapes) {
    const auto message = readBookMessage(
        R"({"ch\u0061nnel":"l2Book","d\u0061ta":{"c\u006fin":"BTC","t\u0069me":5,"levels":[[{"p\u0078":"101","s\u007a":"2"}],[]]}})");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->channel, BookChannel::l2Book);
    EXPECT_EQ(message->coin, "BTC");
    EXPECT_EQ(message->data.time, 5u);
    ASSERT_EQ(message->data.bids.count, 1u);
    EXPECT_EQ(message->data.bids.levels[0].price.view(), "101");
    EXPECT_EQ(message->data.bids.levels[0].size.view(), "2");
}

TEST(BookMessage, LeavesOtherChannelsToTheTreeReader) {
    const std::string_view others[] = {
        R"({"channel":"trades","data":[{"coin":"BTC"}]})",
        R"({"channel":"trades","data":[{"coin":"BTC"}],)", // not read past the channel
        R"({"channel":7,"data":{}})",
        R"({"data":{"time":5}})",
        R"([1,2,3])",
    };
    for (const auto bytes : others) {
        const auto message = readBookMessage(bytes);
        ASSERT_TRUE(message) << bytes;
        EXPECT_EQ(message->channel, BookChannel::other) << bytes;
    }
    EXPECT_THAT(readBookMessage(R"({"channel":"l2Book","data":{"time":5)"),
                FailsWith(Error::UnexpectedEndOfInput));
    EXPECT_THAT(readBookMessage(R"({"channel":"l2Book"} x)"), FailsWith(Error::SyntaxError));
    EXPECT_THAT(readBookMessage(std::string(200, '[') + std::string(200, ']')),
                FailsWith(Error::NestingTooDeep));
}

TEST(BookMessage, ReadsRecordedFrames) {
    const auto frames = test::fixtureText("hyperliquid/ws/frames_2026.jsonl");
    if (!frames) FAIL() << "a fixture is missing";
    std::size_t books = 0;
    std::size_t start = 0;
    while (start < frames->size()) {
        const std::size_t end = std::min(frames->find('\n', start), frames->size());
        const std::string_view line{frames->data() + start, end - start};
        start = end + 1;
        if (line.empty()) continue;
        const auto message = readBookMessage(line);
        ASSERT_TRUE(message) << line;
        if (message->channel == BookChannel::other) continue;
        const json::Value tree = parsed(line);
        const json::Value& data = *tree.find("data");
        Book throughTree;
        Book direct;
        if (message->channel == BookChannel::l2Book) {
            EXPECT_EQ(throughTree.replace(data, BookFormat::hyperliquid, 1.0).has_value(),
                      direct.replace(message->data, 1.0).has_value());
        } else {
            EXPECT_EQ(throughTree.updateBbo(data, 1.0).has_value(),
                      direct.updateBbo(message->data, 1.0).has_value());
        }
        EXPECT_EQ(throughTree, direct) << line;
        EXPECT_EQ(message->coin, *data.find("coin")->asString());
        ++books;
    }
    EXPECT_GT(books, 2u);
}

} // namespace
} // namespace trading::crypto_model
