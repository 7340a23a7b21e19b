#include "trading/crypto_protocol/msgpack.hpp"

#include "support.hpp"

namespace trading::crypto_protocol {
namespace {

using test::bytesOfHex;
using test::FailsWith;
using test::parsed;

std::vector<std::uint8_t> packed(const json::Value& value) {
    PackWriter writer;
    const auto result = pack(writer, value);
    EXPECT_TRUE(result);
    return writer.data();
}

std::vector<std::uint8_t> packedText(std::string_view text) { return packed(parsed(text)); }

TEST(MessagePack, UsesTheSmallestForms) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"a":1})", "81a16101"},
        {"127", "7f"},
        {"128", "cc80"},
        {"255", "ccff"},
        {"256", "cd0100"},
        {"65536", "ce00010000"},
        {"4294967296", "cf0000000100000000"},
        {"null", "c0"},
        {"[true,false]", "92c3c2"},
        {"{}", "80"},
        {"[]", "90"},
        {R"("")", "a0"},
        {R"("1.5")", "a3312e35"},
    };
    for (const auto& [json, hexBytes] : cases) EXPECT_EQ(packedText(json), bytesOfHex(hexBytes)) << json;
}

TEST(MessagePack, StringAndContainerLengthBoundaries) {
    EXPECT_EQ(packed(json::Value{std::string(31, 'x')})[0], 0xBF);
    const auto long32 = packed(json::Value{std::string(32, 'x')});
    EXPECT_EQ(std::vector(long32.begin(), long32.begin() + 2), bytesOfHex("d920"));
    const auto long256 = packed(json::Value{std::string(256, 'x')});
    EXPECT_EQ(std::vector(long256.begin(), long256.begin() + 3), bytesOfHex("da0100"));
    EXPECT_EQ(long256.size(), 259u);

    EXPECT_EQ(packed(json::Value{json::Array(15, json::Value{0})})[0], 0x9F);
    const auto sixteen = packed(json::Value{json::Array(16, json::Value{0})});
    EXPECT_EQ(std::vector(sixteen.begin(), sixteen.begin() + 3), bytesOfHex("dc0010"));

    json::Object wide;
    for (int i = 0; i < 16; ++i) wide.add("k" + std::to_string(i), json::Value{i});
    EXPECT_EQ(packed(json::Value{std::move(wide)})[0], map16);

    PackWriter writer(1 << 20);
    EXPECT_THAT(packString(writer, std::string(65536, 'x')), FailsWith(Error::MessageTooLarge));
    EXPECT_THAT(packLength(writer, 65536, arrayBase, array16), FailsWith(Error::MessageTooLarge));
}

TEST(MessagePack, RefusesWhatTheVenueCannotCheck) {
    const std::pair<std::string_view, Error> cases[] = {
        {R"({"p":1.5})", Error::DecimalMustBeString},
        {"[18446744073709551615]", Error::DecimalMustBeString},  // held as number text
        {R"({"a":-1})", Error::InvalidWireInteger},
    };
    for (const auto& [json, error] : cases) {
        PackWriter writer;
        EXPECT_THAT(pack(writer, parsed(json)), FailsWith(error)) << json;
    }
}

TEST(MessagePack, NestsEightLevelsBelowTheTop) {
    const std::string eight = std::string(9, '[') + std::string(9, ']');  // innermost at depth 8
    const std::string nine = std::string(10, '[') + std::string(10, ']');
    PackWriter writer;
    EXPECT_TRUE(pack(writer, parsed(eight)));
    EXPECT_THAT(pack(writer, parsed(nine)), FailsWith(Error::MessageTooDeep));
}

TEST(MessagePack, MemberOrderIsSigned) {
    const json::Value ab = parsed(R"({"a":1,"b":2})");
    const json::Value ba = parsed(R"({"b":2,"a":1})");
    EXPECT_NE(packed(ab), packed(ba));
    EXPECT_NE(*actionHash(ab, 1, std::nullopt), *actionHash(ba, 1, std::nullopt));
}

TEST(ActionHash, AppendsNonceVaultMarkerAndExpiry) {
    const json::Value action = parsed(R"({"a":1})");
    EXPECT_EQ(*actionBytes(action, 0x0102030405060708, std::nullopt), bytesOfHex("81a16101" "0102030405060708" "00"));
    EXPECT_EQ(*actionBytes(action, 1, 1700000000000),
              bytesOfHex("81a16101" "0000000000000001" "00" "00" "0000018bcfe56800"));
    EXPECT_EQ(*actionHash(action, 1, 5), hash(*actionBytes(action, 1, 5)));
}

TEST(ActionHash, FailsPastTheFixedBuffer) {
    const json::Value action{std::string(16384 - 3 - 9, 'x')};  // 3 header bytes + 9 of suffix
    EXPECT_TRUE(actionBytes(action, 1, std::nullopt));
    EXPECT_THAT(actionBytes(action, 1, 1), FailsWith(Error::WriteFailed));
}

} // namespace
} // namespace trading::crypto_protocol
