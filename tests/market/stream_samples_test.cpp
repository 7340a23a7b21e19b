// The venue's own stream frames, read from the fixtures and fed to the public stream as they came:
// each frame has its outcome, and the books, flows, contexts and quotes end up as the frames say.
#include "market/public_stream.hpp"

#include "base/files.hpp"
#include "stream_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace market::public_stream {
namespace {

using ::testing::ElementsAre;

std::filesystem::path framesFolder() {
    return std::filesystem::path{QIV_FIXTURES_DIR} / "hyperliquid" / "ws";
}

std::vector<std::string> lines(const std::filesystem::path& path) {
    const auto text = base::files::readRegular(path, 1 << 20);
    EXPECT_TRUE(text) << path;
    std::vector<std::string> result;
    std::istringstream in{text.value_or("")};
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) result.push_back(line);
    return result;
}

// The newest venue time a frame carries ("time" or a candle's "t"), in ms.
std::uint64_t frameTime(const json::Value& frame) {
    std::uint64_t newest = 0;
    const auto visit = [&](const json::Value& value) {
        for (const char* key : {"time", "t"})
            if (const json::Value* time = value.find(key); time && time->asInteger())
                newest = std::max<std::uint64_t>(newest, static_cast<std::uint64_t>(*time->asInteger()));
    };
    const json::Value* data = frame.find("data");
    if (!data) return 0;
    visit(*data);
    if (const json::Array* items = data->asArray())
        for (const json::Value& item : *items) visit(item);
    return newest;
}

class StreamSamples : public market::testing::StreamFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(framesFolder()))
            FAIL() << "missing fixtures at " << framesFolder();
        const std::pair<std::string_view, std::string_view> markets[] = {
            {"FXSUSD", "FXS"},   {"BANANAUSD", "BANANA"}, {"SHIAUSD", "SHIA"},      {"MOODENGUSD", "MOODENG"},
            {"SPOT162", "@162"}, {"SPOT107", "@107"},     {"XYZ100", "xyz:XYZ100"},
        };
        for (const auto& [key, contract] : markets) {
            const securities::Symbol symbol{key,
                                            "",
                                            contract,
                                            key,
                                            key,
                                            1,
                                            securities::SecurityClass::crypto,
                                            securities::SecurityGroup::crypto};
            ASSERT_TRUE(registry.add(symbol));
        }
    }

    // Connects with trades, books, contexts and 1m candles wanted for every contract, then feeds
    // the frames; returns each frame's outcome.
    std::vector<Error> feed(const std::vector<std::string>& frames) {
        for (std::size_t security = 0; security < registry.count(); ++security) {
            if (!registry.record(security).contract) continue;
            EXPECT_TRUE(stream.wantFlow(registry, security));
            EXPECT_TRUE(stream.want(registry, security, Timeframe::m1));
        }
        std::uint64_t nowMs = 0;
        std::vector<Error> outcomes;
        bool connected = false;
        for (const std::string& frame : frames) {
            const auto parsed = json::parse(frame);
            EXPECT_TRUE(parsed) << frame;
            // Received 50 ms after the venue stamped it; unstamped frames arrive with the last.
            if (const std::uint64_t stamped = parsed ? frameTime(*parsed) : 0) nowMs = stamped + 50;
            if (!connected) {
                connect(static_cast<std::int64_t>(nowMs / 1000) - 1);
                connected = true;
            }
            const auto outcome = message(frame, nowMs);
            outcomes.push_back(outcome ? Error::none : outcome.error());
        }
        return outcomes;
    }
};

TEST_F(StreamSamples, ReadsTheFramesOf2024And2025) {
    const std::vector<Error> outcomes = feed(lines(framesFolder() / "frames_2024_2025.jsonl"));
    // The last frame's "bbo" holds one entry where two are needed.
    EXPECT_THAT(outcomes,
                ElementsAre(Error::none, Error::none, Error::none, Error::none, Error::none, Error::none,
                            Error::none, Error::none, Error::none, Error::InvalidBook));

    EXPECT_EQ(stream.flow(security("FXS"))->flow->trades().size(), 2u);
    EXPECT_TRUE(stream.flow(security("FXS"))->flow->trades()[0].sell);
    EXPECT_EQ(stream.flow(btc)->flow->trades().size(), 4u);
    EXPECT_EQ(stream.flow(btc)->flow->trades().back().tid, 696560709859024u);

    const PublicBook& empty = *stream.book(security("SHIA"));
    EXPECT_EQ(empty.fullVenueTime, 1730160007687u);
    EXPECT_EQ(empty.merged.bidCount + empty.merged.askCount, 0u);
    const PublicBook& banana = *stream.book(security("BANANA"));
    EXPECT_EQ(banana.merged.bids[1].price.view(), "59.778");
    EXPECT_EQ(banana.merged.asks[1].size.view(), "17.6");
    const orderflow::DepthSlice& depth = stream.flow(security("BANANA"))->flow->depth().back();
    EXPECT_EQ(depth.bids[0], (orderflow::Level{59.8, 3.4}));
    EXPECT_EQ(depth.askCount, 2u);

    const Metric& moodeng = *stream.metric(security("MOODENG"));
    EXPECT_EQ(moodeng.markPx, 0.19963);
    EXPECT_EQ(moodeng.funding, 0.00004863);
    EXPECT_EQ(moodeng.openInterest, 18617460.0);
    EXPECT_EQ(moodeng.history->samples().size(), 1u);

    const PublicBook& spot = *stream.book(security("@162"));
    EXPECT_EQ(spot.merged.bids[0].price.view(), "0.97925");
    EXPECT_EQ(spot.merged.asks[0].price.view(), "0.97934");
}

TEST_F(StreamSamples, ReadsTheFramesOf2026) {
    const std::vector<std::string> decoded = lines(framesFolder() / "fast_asset_ctxs_decoded.jsonl");
    const std::vector<std::string> frames = lines(framesFolder() / "frames_2026.jsonl");
    std::size_t packet = 0;
    for (const std::string& frame : frames) {
        const json::Value parsed = json::parse(frame).value();
        if (*parsed.find("channel")->asString() == "fastAssetCtxs" && packet < decoded.size())
            packets[*parsed.find("data")->asString()] = decoded[packet++];
    }
    ASSERT_EQ(packet, 2u);

    const std::vector<Error> outcomes = feed(frames);
    EXPECT_THAT(outcomes, ElementsAre(Error::none, Error::none, Error::none, Error::FastBookOnFullDepthLane,
                                      Error::none, Error::none, Error::none, Error::none, Error::none,
                                      Error::none, Error::none, Error::none));

    ASSERT_EQ(stream.candles().size(), 1u);
    EXPECT_EQ(stream.candles()[0].bar.time, 1791278880);
    EXPECT_EQ(stream.flow(btc)->flow->trades().size(), 2u);
    EXPECT_EQ(stream.flow(btc)->radar.events(activity::EventKind::large_trade).size(), 2u);
    EXPECT_EQ(stream.book(security("SOL"))->fullVenueTime, 0u);

    // The newer best bid and offer sits over the full snapshot's depth.
    const Book& merged = stream.book(btc)->merged;
    EXPECT_EQ(merged.venueTime, 1791278884013u);
    ASSERT_EQ(merged.bidCount, 1u);
    EXPECT_EQ(merged.bids[0].price.view(), "85811.0");
    ASSERT_EQ(merged.askCount, 3u);
    EXPECT_EQ(merged.asks[0].price.view(), "85812.0");
    EXPECT_EQ(merged.asks[2].price.view(), "85823.0");
    EXPECT_EQ(stream.flow(btc)->flow->depth().size(), 1u);

    const Book& oneSided = stream.book(security("@107"))->merged;
    EXPECT_EQ(oneSided.bidCount, 0u);
    EXPECT_EQ(oneSided.asks[0].size.view(), "12.89");

    const Metric& context = *stream.metric(btc);
    EXPECT_EQ(context.prevDayPx, 85840.0);
    EXPECT_EQ(context.dayNtlVlm, 1821282705.4506571293);

    // The context and the two packets: BTC from the context and the first packet, @107 from the
    // second packet (newest wins), XYZ100 from the first; "#14880" and "hyna:ETH" are no contracts
    // of the registry.
    std::map<std::uint64_t, double> prices;
    for (const PublicQuote& quote : stream.quotes()) prices[quote.security] = quote.price;
    EXPECT_EQ(prices, (std::map<std::uint64_t, double>{
                          {btc, 85814.0}, {security("@107"), 92.95}, {security("xyz:XYZ100"), 31167.0}}));
    EXPECT_EQ(stream.quotes().front().previousDay, 85840.0);
}

} // namespace
} // namespace market::public_stream
