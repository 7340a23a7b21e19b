#include "trading/order_journal.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace trading::order_journal;
using base::Error;

// `escaped`: how many more bytes the content takes than it decodes to.
std::string text(std::string_view content, std::size_t capacity, std::size_t len, std::size_t escaped = 0) {
    std::string buffer{content};
    buffer.resize(capacity + escaped, '\0');
    std::string out = "{\"buffer\":\"";
    for (const char c : buffer) out += c == '\0' ? std::string{"\\u0000"} : std::string(1, c);
    return out + "\",\"len\":" + std::to_string(len) + "}";
}

// A document of four scopes, the first with the given members.
std::string document(const std::string& scope0, const std::string& head = "\"version\":1,") {
    return "{" + head + "\"scopes\":[{" + scope0 + "},{},{},{}]}";
}

TEST(CryptoState, WrittenStateReadsBackByteForByte) {
    Saved saved;
    auto& scope = saved.scopes[3];
    ASSERT_TRUE(scope.owner.set("0x" + std::string(39, 'a') + "B"));
    scope.local = true;
    ASSERT_TRUE(scope.subaccount.set("12345"));
    scope.intent.venue = Venue::derive;
    scope.intent.network = VenueNetwork::live;
    ASSERT_TRUE(scope.intent.action.set(R"({"type":"order","orders":[]})"));
    scope.intent.nonce = UINT64_MAX;
    scope.intent.phase = IntentPhase::accepted;
    scope.intent.operation = IntentOperation::leverage;
    scope.intent.leg_count = 3;
    scope.intent.leg_states = {LegState::resolved, LegState::unknown, LegState::rejected};
    ASSERT_TRUE(scope.intent.leg_status[1].set("filled \xc3\xa9"));
    scope.intent.reconcile_mask = 5;
    const std::string written = write(saved);
    EXPECT_EQ(written.rfind("{\"version\":1,\"scopes\":[{\"owner\":{\"buffer\":\"\\u0000", 0), 0u);
    const auto back = read(written);
    ASSERT_TRUE(back) << base::errorName(back.error());
    EXPECT_EQ(*back, saved);
    EXPECT_EQ(write(*back), written);
}

TEST(CryptoState, PhasesAreNormalisedOnLoad) {
    const struct {
        const char* stored;
        IntentPhase loaded;
    } cases[] = {{"submitting", IntentPhase::unknown},
                 {"reviewed", IntentPhase::empty},
                 {"accepted", IntentPhase::accepted},
                 {"unknown", IntentPhase::unknown}};
    for (const auto& c : cases) {
        const auto saved = read(document(std::string{"\"intent\":{\"phase\":\""} + c.stored + "\"}"));
        ASSERT_TRUE(saved) << c.stored;
        EXPECT_EQ(saved->scopes[0].intent.phase, c.loaded) << c.stored;
    }
}

TEST(CryptoState, MissingMembersTakeTheirZeroValues) {
    EXPECT_EQ(*read("{}"), Saved{});
    EXPECT_EQ(*read("{\"scopes\":[{},{},{},{}]}"), Saved{});
    const std::string owner = "0x" + std::string(38, '0') + "Ab";
    const auto saved = read(document("\"owner\":" + text(owner, 44, 42)));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->scopes[0].owner.view(), owner);
}

TEST(CryptoState, RefusesMalformedDocuments) {
    const std::string zeroOwner = "0x" + std::string(40, '0');
    const struct {
        std::string document;
        Error error;
    } cases[] = {
        {"{\"scopes\":[{},{},{}]}", Error::LengthMismatch},
        {document("", "\"version\":2,"), Error::UnsupportedCryptoState},
        {document("\"owner\":" + text(zeroOwner, 44, 42)), Error::InvalidWalletAddress},
        {document("\"owner\":" + text("0x12", 44, 4)), Error::InvalidWalletAddress},
        {document("\"intent\":{\"leg_count\":1}"), Error::InvalidCryptoState},
        {document("\"subaccount\":" + text("", 24, 24)), Error::InvalidCryptoState},
        {document("\"subaccount\":" + text("", 23, 0)), Error::LengthMismatch},
        {document("\"intent\":{\"market\":" + text("a\\tb", 96, 3, 1) + "}"), Error::InvalidText},
        {document("\"intent\":{\"market\":" + text("", 96, 2) + "}"), Error::InvalidText},
        {document("\"intent\":{\"phase\":\"pending\"}"), Error::InvalidEnumTag},
        {document("\"intent\":{\"nonce\":-1}"), Error::Overflow},
        {document("\"intent\":{\"nonce\":\"1\"}"), Error::UnexpectedToken},
        {document("\"colour\":1"), Error::UnknownField},
        {document("\"local\":true,\"local\":false"), Error::DuplicateField},
        {"{\"version\":1", Error::UnexpectedEndOfInput},
    };
    for (const auto& c : cases) {
        const auto saved = read(c.document);
        ASSERT_FALSE(saved) << c.document;
        EXPECT_EQ(saved.error(), c.error) << c.document;
    }
}

TEST(CryptoState, LargestDocumentFitsTheReadBuffer) {
    Saved saved;
    for (auto& scope : saved.scopes) {
        scope.intent.nonce = scope.intent.order_id = scope.intent.subaccount = UINT64_MAX;
        scope.intent.expires_ms = scope.intent.created_at = UINT64_MAX;
        scope.intent.phase = IntentPhase::submitting;
        scope.intent.leg_count = 255;
        scope.intent.reconcile_mask = 255;
    }
    EXPECT_LT(write(saved).size(), readCapacity);
}

} // namespace
