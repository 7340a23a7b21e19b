#include "history/venue_data.hpp"

#include "result_matchers.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace history::venue_data {
namespace {

using testing::FailsWith;

json::Value candle(std::string_view text) { return *json::parse(text); }

TEST(VenueCandle, ReadsNumbersGivenAsTextOrNumbers) {
    const auto bar = parseCandle(
        candle(R"({"s":"BTC","i":"1m","t":"60001","o":"1.5","h":2,"l":1.25,"c":"1.75","v":"3e2","n":9})"),
        "BTC", Timeframe::m1);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->time, 60);
    EXPECT_DOUBLE_EQ(bar->open, 1.5);
    EXPECT_DOUBLE_EQ(bar->high, 2);
    EXPECT_DOUBLE_EQ(bar->low, 1.25);
    EXPECT_DOUBLE_EQ(bar->close, 1.75);
    EXPECT_DOUBLE_EQ(bar->volume, 300);
}

TEST(VenueCandle, RejectsOtherMarketsAndBadBars) {
    const std::pair<std::string_view, Error> cases[] = {
        {R"({"s":"btc","i":"1m","t":60000,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::WrongCandleContract},
        {R"({"i":"1m","t":60000,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::WrongCandleContract},
        {R"({"s":"BTC","i":"1h","t":60000,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::WrongCandleContract},
        {R"({"s":"BTC","i":"1m","t":60000.0,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":6e4,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":-60000,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":"12x","o":1,"h":1,"l":1,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":253402300860000,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":90000,"o":1,"h":1,"l":1,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":60000,"o":1,"h":1,"l":0,"c":1,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":60000,"o":1,"h":1,"l":1,"c":2,"v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":60000,"o":1,"h":1,"l":1,"c":"nan","v":0})", Error::InvalidCandle},
        {R"({"s":"BTC","i":"1m","t":60000,"o":1,"h":1,"l":1,"c":1})", Error::InvalidCandle},
    };
    for (const auto& [text, error] : cases)
        EXPECT_THAT(parseCandle(candle(text), "BTC", Timeframe::m1), FailsWith(error)) << text;
}

TEST(VenueCandle, MonthsAndWeeksArePlainMultiplesFromTheEpoch) {
    EXPECT_EQ(venue_data::bucket(Timeframe::mn1, 2592000 * 3 + 5), 2592000 * 3);
    EXPECT_EQ(venue_data::bucket(Timeframe::w1, 604800 + 1), 604800);
    EXPECT_EQ(venue_data::bucket(Timeframe::m1, -1), -60);
    // A month candle on the calendar's first of the month is not on the venue's month bucket.
    EXPECT_THAT(parseCandle(candle(R"({"s":"ETH","i":"1M","t":2678400000,"o":1,"h":1,"l":1,"c":1,"v":0})"),
                            "ETH", Timeframe::mn1),
                FailsWith(Error::InvalidCandle));
    EXPECT_TRUE(parseCandle(candle(R"({"s":"ETH","i":"1M","t":2592000000,"o":1,"h":1,"l":1,"c":1,"v":0})"),
                            "ETH", Timeframe::mn1));
}

std::string deflateRaw(std::string_view text) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string base64(std::string_view bytes) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t chunk = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k)
            chunk = chunk << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A JSON object of exactly `size` bytes: {"a":"xxx…"}.
std::string objectOfSize(std::size_t size) { return R"({"a":")" + std::string(size - 8, 'x') + R"("})"; }

TEST(ContextPacket, DecodesAnObjectUpToTwoMebibytes) {
    const auto small = decodeContexts(base64(deflateRaw(R"({"BTC":{"markPx":"1.5"}})")));
    ASSERT_TRUE(small);
    EXPECT_EQ(*small->find("BTC")->find("markPx")->asString(), "1.5");

    EXPECT_TRUE(decodeContexts(base64(deflateRaw(objectOfSize(maxContextJsonBytes)))));
    EXPECT_THAT(decodeContexts(base64(deflateRaw(objectOfSize(maxContextJsonBytes + 1)))),
                FailsWith(Error::StreamTooLong));
}

TEST(ContextPacket, RejectsBadPackets) {
    const std::pair<std::string, Error> cases[] = {
        {std::string(maxContextPacketBytes + 1, 'A'), Error::ContextPacketTooLarge},
        {"AAAAA", Error::InvalidPadding},
        {"AA=A", Error::InvalidPadding},
        {"A===", Error::InvalidPadding},
        {"AB==", Error::InvalidPadding}, // leftover bits must be zero
        {"AA*A", Error::InvalidCharacter},
        {base64("not deflate at all"), Error::ReadFailed},
        {base64(deflateRaw("[1,2]")), Error::InvalidContexts},
        {base64(deflateRaw("{\"a\":")), Error::UnexpectedEndOfInput},
    };
    for (const auto& [packet, error] : cases)
        EXPECT_THAT(decodeContexts(packet), FailsWith(error)) << packet.substr(0, 16);
}

TEST(ContextPacket, ReadsTheVenuesRecordedPackets) {
    std::ifstream in{std::filesystem::path{QIV_FIXTURES_DIR} / "hyperliquid/ws/frames_2026.jsonl"};
    ASSERT_TRUE(in) << "the recorded frames are missing from the fixtures";
    std::size_t read = 0;
    for (std::string line; std::getline(in, line);) {
        const auto frame = json::parse(line);
        if (!frame || !frame->find("channel") || *frame->find("channel")->asString() != "fastAssetCtxs")
            continue;
        const auto contexts = decodeContexts(*frame->find("data")->asString());
        ASSERT_TRUE(contexts) << base::errorName(contexts.error());
        EXPECT_TRUE(contexts->find("BTC")) << line;
        ++read;
    }
    EXPECT_EQ(read, 2u);
}

} // namespace
} // namespace history::venue_data
