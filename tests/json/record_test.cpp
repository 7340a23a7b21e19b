#include "json/record.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using base::Error;

enum class Tone { success, error, alert };
BOOST_DESCRIBE_ENUM(Tone, success, error, alert)

struct Frame {
    double x = 0;
    double y = 0;
    BOOST_DESCRIBE_CLASS(Frame, (), (x, y), (), ())
};

struct Toast {
    static constexpr std::string_view requiredMembers[] = {"title"};
    std::string title;
    std::optional<std::string> message;
    Tone tone = Tone::success;
    std::uint8_t priority = 0;
    std::vector<Frame> frames;
    BOOST_DESCRIBE_CLASS(Toast, (), (title, message, tone, priority, frames), (), ())
};

TEST(JsonRecord, RoundTripsARecord) {
    const Toast toast{"Filled", std::nullopt, Tone::alert, 3, {{1.5, -2}}};
    const std::string text = json::writeRecordText(toast);
    EXPECT_EQ(
        text,
        R"({"title":"Filled","message":null,"tone":"alert","priority":3,"frames":[{"x":1.5e0,"y":-2e0}]})");
    const Toast back = json::readRecordText<Toast>(text).value();
    EXPECT_EQ(back.title, "Filled");
    EXPECT_EQ(back.tone, Tone::alert);
    EXPECT_EQ(back.frames.at(0).y, -2);
}

TEST(JsonRecord, ReadsEnumsByTagOrNumberAndKeepsDefaults) {
    const Toast toast = json::readRecordText<Toast>(R"({"title":"t","tone":1,"extra":[1]})").value();
    EXPECT_EQ(toast.tone, Tone::error);
    EXPECT_FALSE(toast.message);
    EXPECT_EQ(toast.priority, 0);
}

TEST(JsonRecord, ReportsTheReadersErrors) {
    const std::pair<std::string_view, Error> cases[] = {
        {R"({"tone":"alert"})", Error::MissingField},
        {R"({"title":"a","title":"b"})", Error::DuplicateField},
        {R"({"title":"a","tone":"loud"})", Error::InvalidEnumTag},
        {R"({"title":"a","tone":7})", Error::InvalidEnumTag},
        {R"({"title":1})", Error::UnexpectedToken},
        {R"({"title":"a","priority":256})", Error::Overflow},
        {R"({"title":"a","priority":-1})", Error::Overflow},
        {R"({"title":"a","frames":{}})", Error::UnexpectedToken},
        {R"([])", Error::UnexpectedToken},
        {R"({"title":)", Error::UnexpectedEndOfInput},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(json::readRecordText<Toast>(text).error(), error) << text;
    EXPECT_EQ(json::readRecordText<Toast>(R"({"title":"a","extra":1})", {.ignoreUnknown = false}).error(),
              Error::UnknownField);
}

} // namespace
