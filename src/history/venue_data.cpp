#include "history/venue_data.hpp"

#include "base/clock_units.hpp"

#include <zlib.h>

#include <array>
#include <cmath>
#include <new>
#include <string>

namespace history::venue_data {
namespace {

constexpr std::size_t base64Quad = 4;
constexpr std::uint8_t notBase64 = 0xFF;
constexpr std::size_t inflateChunk = std::size_t{64} * 1024;

constexpr std::array<std::string_view, market::market_types::timeframeCount> intervals = {
    "1m", "5m", "15m", "30m", "1h", "4h", "1d", "1w", "1M"};

constexpr std::array<std::uint8_t, 256> base64Values = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(notBase64);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}();

bool textEquals(const json::Value* value, std::string_view expected) {
    const std::string* text = value ? value->asString() : nullptr;
    return text && *text == expected;
}

// Raw DEFLATE (no zlib or gzip wrapper) into at most limit + 1 bytes, so a caller can tell an
// output of exactly `limit` bytes from a longer one.
Result<std::string> inflateRaw(std::string_view input, std::size_t limit) {
    z_stream stream{};
    constexpr int rawWindowBits = -15;
    if (inflateInit2(&stream, rawWindowBits) != Z_OK) return base::fail(Error::OutOfMemory);
    struct End {
        z_stream& stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    try {
        for (;;) {
            const std::size_t used = out.size();
            const std::size_t room = std::min(inflateChunk, limit + 1 - used);
            out.resize(used + room);
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            stream.avail_out = static_cast<uInt>(room);
            const int status = inflate(&stream, Z_NO_FLUSH);
            out.resize(used + room - stream.avail_out);
            if (status == Z_STREAM_END) break;
            if (status == Z_MEM_ERROR) return base::fail(Error::OutOfMemory);
            if (status != Z_OK) return base::fail(Error::ReadFailed); // corrupt or truncated
            if (out.size() > limit) return base::fail(Error::StreamTooLong);
        }
    } catch (const std::bad_alloc&) {
        return base::fail(Error::OutOfMemory);
    }
    if (out.size() > limit) return base::fail(Error::StreamTooLong);
    return out;
}

} // namespace

std::string_view intervalText(Timeframe timeframe) { return intervals[static_cast<std::size_t>(timeframe)]; }

std::int64_t bucket(Timeframe timeframe, std::int64_t unixSeconds) {
    const std::int64_t length = market::market_types::seconds(timeframe);
    std::int64_t quotient = unixSeconds / length;
    if (unixSeconds % length != 0 && unixSeconds < 0) --quotient;
    return quotient * length;
}

Result<Bar> parseCandle(const json::Value& candle, std::string_view coin, Timeframe timeframe) {
    if (!textEquals(candle.find("s"), coin)) return base::fail(Error::WrongCandleContract);
    if (!textEquals(candle.find("i"), intervalText(timeframe))) return base::fail(Error::WrongCandleContract);

    const json::Value* openTime = candle.find("t");
    if (!openTime || !(openTime->asInteger() || openTime->isString()))
        return base::fail(Error::InvalidCandle);
    const std::optional<std::uint64_t> milliseconds = json::integer(*openTime);
    if (!milliseconds || *milliseconds > maxVenueMilliseconds) return base::fail(Error::InvalidCandle);

    std::array<double, 5> values{};
    constexpr std::array<std::string_view, 5> names = {"o", "h", "l", "c", "v"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const json::Value* member = candle.find(names[i]);
        const std::optional<double> value = member ? json::number(*member) : std::nullopt;
        if (!value) return base::fail(Error::InvalidCandle);
        values[i] = *value;
    }

    const Bar bar{static_cast<std::int64_t>(*milliseconds / base::clock_units::msPerSecond),
                  values[0],
                  values[1],
                  values[2],
                  values[3],
                  values[4]};
    if (!market::market_types::valid(bar) || !(bar.low > 0)) return base::fail(Error::InvalidCandle);
    if (venue_data::bucket(timeframe, bar.time) != bar.time) return base::fail(Error::InvalidCandle);
    return bar;
}

Result<std::string> decodeBase64(std::string_view text) {
    if (text.size() % base64Quad != 0) return base::fail(Error::InvalidPadding);
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    if (padding == 1 && text.size() >= 2 && text[text.size() - 2] == '=')
        return base::fail(Error::InvalidPadding);

    std::string out;
    out.reserve(text.size() / base64Quad * 3);
    const std::size_t body = text.size() - padding;
    std::uint32_t bits = 0;
    int held = 0;
    for (std::size_t i = 0; i < body; ++i) {
        const char c = text[i];
        if (c == '=') return base::fail(Error::InvalidPadding);
        const std::uint8_t value = base64Values[static_cast<unsigned char>(c)];
        if (value == notBase64) return base::fail(Error::InvalidCharacter);
        bits = (bits << 6) | value;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
    }
    // The bits left over before the padding must be zero.
    if ((bits & ((1u << held) - 1)) != 0) return base::fail(Error::InvalidPadding);
    return out;
}

Result<json::Value> decodeContexts(std::string_view packet) {
    if (packet.size() > maxContextPacketBytes) return base::fail(Error::ContextPacketTooLarge);
    if (packet.size() % base64Quad != 0) return base::fail(Error::InvalidPadding);
    json::Value contexts;
    {
        // Both buffers go before the parsed value is handed back.
        const std::string compressed = TRY(decodeBase64(packet));
        const std::string text = TRY(inflateRaw(compressed, maxContextJsonBytes));
        contexts = TRY(json::parse(text));
    }
    if (!contexts.isObject()) return base::fail(Error::InvalidContexts);
    return contexts;
}

} // namespace history::venue_data
