#include "trading/crypto_protocol/msgpack.hpp"

namespace trading::crypto_protocol {
namespace {

constexpr std::uint8_t nilByte = 0xC0;
constexpr std::uint8_t falseByte = 0xC2;
constexpr std::uint8_t trueByte = 0xC3;
constexpr std::uint8_t uint8Type = 0xCC;
constexpr std::uint8_t uint16Type = 0xCD;
constexpr std::uint8_t uint32Type = 0xCE;
constexpr std::uint8_t uint64Type = 0xCF;
constexpr std::uint8_t fixstrBase = 0xA0;
constexpr std::uint8_t str8Type = 0xD9;
constexpr std::uint8_t str16Type = 0xDA;
constexpr std::uint8_t noVault = 0x00;
constexpr std::uint8_t expiryFollows = 0x00;

constexpr std::size_t fixLimit = 16;    // counts below this fit the one-byte array and map forms
constexpr std::size_t fixstrLimit = 32; // lengths below this fit fixstr
constexpr std::size_t max16 = 65535;

Result<void> packUnsigned(PackWriter& writer, std::uint64_t value) {
    if (value <= 0x7F) return writer.byte(static_cast<std::uint8_t>(value));
    if (value <= 0xFF) {
        TRY(writer.byte(uint8Type));
        return writer.bigEndian(value, 1);
    }
    if (value <= 0xFFFF) {
        TRY(writer.byte(uint16Type));
        return writer.bigEndian(value, 2);
    }
    if (value <= 0xFFFFFFFF) {
        TRY(writer.byte(uint32Type));
        return writer.bigEndian(value, 4);
    }
    TRY(writer.byte(uint64Type));
    return writer.bigEndian(value, 8);
}

} // namespace

Result<void> PackWriter::byte(std::uint8_t value) {
    if (bytes_.size() >= capacity_) return base::fail(Error::WriteFailed);
    bytes_.push_back(value);
    return {};
}

Result<void> PackWriter::bytes(std::span<const std::uint8_t> values) {
    if (values.size() > capacity_ - bytes_.size()) return base::fail(Error::WriteFailed);
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    return {};
}

Result<void> PackWriter::bigEndian(std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) TRY(byte(static_cast<std::uint8_t>(value >> (8 * i))));
    return {};
}

Result<void> packString(PackWriter& writer, std::string_view text) {
    if (text.size() < fixstrLimit) {
        TRY(writer.byte(static_cast<std::uint8_t>(fixstrBase + text.size())));
    } else if (text.size() <= 0xFF) {
        TRY(writer.byte(str8Type));
        TRY(writer.bigEndian(text.size(), 1));
    } else if (text.size() <= max16) {
        TRY(writer.byte(str16Type));
        TRY(writer.bigEndian(text.size(), 2));
    } else {
        return base::fail(Error::MessageTooLarge);
    }
    return writer.bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Result<void> packLength(PackWriter& writer, std::size_t count, std::uint8_t oneByteBase, std::uint8_t wideType) {
    if (count < fixLimit) return writer.byte(static_cast<std::uint8_t>(oneByteBase + count));
    if (count > max16) return base::fail(Error::MessageTooLarge);
    TRY(writer.byte(wideType));
    return writer.bigEndian(count, 2);
}

Result<void> pack(PackWriter& writer, const json::Value& value, std::size_t depth) {
    if (depth > maxPackDepth) return base::fail(Error::MessageTooDeep);
    switch (value.kind()) {
    case json::Kind::null: return writer.byte(nilByte);
    case json::Kind::boolean: return writer.byte(*value.asBool() ? trueByte : falseByte);
    case json::Kind::integer: {
        const std::int64_t integer = *value.asInteger();
        if (integer < 0) return base::fail(Error::InvalidWireInteger);
        return packUnsigned(writer, static_cast<std::uint64_t>(integer));
    }
    // Prices and sizes travel as strings; a number here would be signed as a float.
    case json::Kind::floating:
    case json::Kind::numberText: return base::fail(Error::DecimalMustBeString);
    case json::Kind::string: return packString(writer, *value.asString());
    case json::Kind::array: {
        const json::Array& array = *value.asArray();
        TRY(packLength(writer, array.size(), arrayBase, array16));
        for (const json::Value& element : array) TRY(pack(writer, element, depth + 1));
        return {};
    }
    case json::Kind::object: {
        const json::Object& object = *value.asObject();
        TRY(packLength(writer, object.size(), mapBase, map16));
        for (const json::Member& member : object.members()) {
            TRY(packString(writer, member.key));
            TRY(pack(writer, member.value, depth + 1));
        }
        return {};
    }
    }
    return base::fail(Error::DecimalMustBeString);
}

Result<std::vector<std::uint8_t>> actionBytes(const json::Value& action, std::uint64_t nonce,
                                              std::optional<std::uint64_t> expiresAfter) {
    PackWriter writer;
    TRY(pack(writer, action));
    TRY(writer.bigEndian(nonce, 8));
    TRY(writer.byte(noVault));
    if (expiresAfter) {
        TRY(writer.byte(expiryFollows));
        TRY(writer.bigEndian(*expiresAfter, 8));
    }
    return writer.data();
}

Result<Digest> actionHash(const json::Value& action, std::uint64_t nonce, std::optional<std::uint64_t> expiresAfter) {
    const std::vector<std::uint8_t> bytes = TRY(actionBytes(action, nonce, expiresAfter));
    return hash(std::span<const std::uint8_t>{bytes});
}

} // namespace trading::crypto_protocol
