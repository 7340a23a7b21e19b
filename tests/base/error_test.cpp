#include "base/error.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using base::Error;

constexpr Error every[] = {
#define QIV_ERROR(name) Error::name,
#include "base/error_names.def"
#undef QIV_ERROR
};

bool camelCase(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] >= 'A' && text[i] <= 'Z' && text[i - 1] >= 'a' && text[i - 1] <= 'z') return true;
    }
    return false;
}

TEST(ErrorMessage, EveryNameReadsAsASentence) {
    for (const Error error : every) {
        const std::string_view name = base::errorName(error);
        const std::string_view message = base::errorMessage(error);
        SCOPED_TRACE(name);
        ASSERT_FALSE(message.empty());
        EXPECT_NE(message, name);
        EXPECT_NE(message.find(' '), std::string_view::npos);
        EXPECT_FALSE(camelCase(message)) << message;
        EXPECT_TRUE(message[0] >= 'A' && message[0] <= 'Z') << message;
        EXPECT_EQ(base::errorFromName(name), error);
    }
    EXPECT_EQ(base::errorMessage(Error::none), "");
}

TEST(ErrorMessage, NamesSpeltAsWords) {
    struct Case {
        Error error;
        std::string_view message;
    };
    constexpr Case cases[] = {
        {Error::InvalidUIRevision, "Invalid UI revision"},
        {Error::MalformedJSON, "Malformed JSON"},
        {Error::InvalidUtf8, "Invalid UTF-8"},
        {Error::DeriveV1SupportsLimitAndMarket, "Derive V1 supports limit and market"},
        {Error::InvalidClientOrderId, "Invalid client order id"},
        {Error::IoFailure, "Could not read or write a file"},
        {Error::UnknownSecurityOrCommand, "Unrecognised command"},
    };
    for (const auto& c : cases) EXPECT_EQ(base::errorMessage(c.error), c.message);
}

} // namespace
