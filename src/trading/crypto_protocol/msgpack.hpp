// MessagePack encoding of venue actions, and the action hash the exchange endpoint checks: the
// encoding of the action in its member order, then nonce and expiry. Only the forms below are ever
// written; all lengths and integers are big-endian and take their smallest unsigned form.
//
//   nil C0, false C2, true C3; uint 00-7F, CC, CD, CE, CF; str A0-BF, D9, DA;
//   array 90-9F, DC; map 80-8F, DE.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"
#include "trading/crypto_protocol/digest.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace trading::crypto_protocol {

// The bound on the whole action-hash input, in bytes.
inline constexpr std::size_t actionBytesCapacity = 16384;
// Values nested deeper than this below the top value are refused.
inline constexpr std::size_t maxPackDepth = 8;

inline constexpr std::uint8_t arrayBase = 0x90;
inline constexpr std::uint8_t array16 = 0xDC;
inline constexpr std::uint8_t mapBase = 0x80;
inline constexpr std::uint8_t map16 = 0xDE;

// A byte sink with a fixed capacity; writing past it fails with `WriteFailed`.
class PackWriter {
public:
    explicit PackWriter(std::size_t capacity = actionBytesCapacity) : capacity_(capacity) { bytes_.reserve(capacity); }

    Result<void> byte(std::uint8_t value);
    Result<void> bytes(std::span<const std::uint8_t> values);
    Result<void> bigEndian(std::uint64_t value, std::size_t width);

    const std::vector<std::uint8_t>& data() const { return bytes_; }

private:
    std::size_t capacity_;
    std::vector<std::uint8_t> bytes_;
};

// Encodes a JSON value tree. `MessageTooDeep` past depth 8, `InvalidWireInteger` for a negative
// integer, `DecimalMustBeString` for any float or number text, `MessageTooLarge` for a string,
// array or object beyond 65,535, or the writer's `WriteFailed`.
Result<void> pack(PackWriter& writer, const json::Value& value, std::size_t depth = 0);
Result<void> packString(PackWriter& writer, std::string_view text);
Result<void> packLength(PackWriter& writer, std::size_t count, std::uint8_t oneByteBase, std::uint8_t wideType);

// The bytes the connection id hashes: the encoded action, the nonce (8 bytes), 0x00 for no vault,
// and, when an expiry is given, 0x00 and the expiry in milliseconds (8 bytes).
Result<std::vector<std::uint8_t>> actionBytes(const json::Value& action, std::uint64_t nonce,
                                              std::optional<std::uint64_t> expiresAfter);
// Keccak-256 of actionBytes: the connection id signed through `exchangeActionDigest`.
Result<Digest> actionHash(const json::Value& action, std::uint64_t nonce, std::optional<std::uint64_t> expiresAfter);

} // namespace trading::crypto_protocol
