#include "ui/toasts.hpp"

#include "support/recording_kesto.hpp"
#include "json/value.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using recording_kesto::Kind;
using ui::toasts::Queue;
using ui::toasts::Tone;

std::vector<std::string> titles(const Queue& queue) {
    std::vector<std::string> out;
    for (const auto& toast : queue.entries()) out.push_back(toast.title);
    return out;
}

TEST(ToastQueue, RemovesAToastAtTheFirstTickItIsTenSecondsOld) {
    Queue queue;
    queue.add("Congress Alert", "Pelosi bought NVDA", 5'000, Tone::alert);
    EXPECT_EQ(queue.revision(), 1u);
    queue.tick(14'999);
    EXPECT_THAT(titles(queue), testing::ElementsAre("Congress Alert"));
    EXPECT_EQ(queue.revision(), 1u);
    queue.tick(15'000);
    EXPECT_TRUE(queue.entries().empty());
    EXPECT_EQ(queue.revision(), 2u);
}

TEST(ToastQueue, KeepsOrderAndExpiresTogetherWhatCameTogether) {
    Queue queue;
    queue.add("a", "", 1'000, Tone::success);
    queue.add("b", "", 1'400, Tone::error);
    queue.add("c", "", 6'000, Tone::alert);
    queue.tick(11'500);
    EXPECT_THAT(titles(queue), testing::ElementsAre("c"));
    EXPECT_EQ(queue.revision(), 5u);
}

TEST(ToastQueue, AClockThatGoesBackStandsStill) {
    Queue queue;
    queue.tick(20'000);
    queue.add("late", "", 19'000, Tone::alert);
    queue.tick(3'000);
    EXPECT_EQ(queue.clock_ms(), 20'000u);
    EXPECT_THAT(titles(queue), testing::ElementsAre("late"));
    // A toast stamped ahead of the clock is young, not ancient.
    queue.add("ahead", "", 25'000, Tone::alert);
    queue.tick(20'500);
    EXPECT_THAT(titles(queue), testing::ElementsAre("late", "ahead"));
}

TEST(ToastQueue, MediaSecondsBecomeWholeMillisecondsOrTheQueueClock) {
    Queue queue;
    queue.tick(7'000);
    const std::pair<double, std::uint64_t> cases[] = {
        {12.3456, 12'345},
        {0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 7'000},
        {std::numeric_limits<double>::infinity(), 7'000},
        {1e300, 7'000},
        {-1.0, 7'000},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(queue.millisecondsOf(seconds), expected) << seconds;
}

TEST(ToastQueue, ReplacesMalformedUtf8SoTheListStaysReadable) {
    Queue queue;
    queue.add("Congress \xC3", "bad \xFF\xFE end \xE2\x82", 0, Tone::alert);
    queue.add("next", "ok \xE2\x82\xAC", 0, Tone::success);
    EXPECT_EQ(queue.entries()[0].title, "Congress \xEF\xBF\xBD");
    EXPECT_EQ(queue.entries()[0].message, "bad \xEF\xBF\xBD\xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(queue.entries()[1].message, "ok \xE2\x82\xAC");
    // The whole list still parses, so the toast after the bad one is shown too.
    const auto text = ui::toasts::listJson(queue.entries());
    ASSERT_TRUE(text);
    const auto parsed = json::parse(*text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->asArray()->size(), 2u);
}

TEST(ToastList, WritesTheNativeAndAgentForms) {
    Queue queue;
    queue.add("Congress Alert", "Say \"hi\"\n", 1'500, Tone::alert);
    queue.add("Saved", "", 2'000, Tone::success);
    queue.add("Failed", "x", 3'000, Tone::error);
    EXPECT_EQ(ui::toasts::listJson({}).value_or(""), "[]");
    EXPECT_EQ(ui::toasts::listJson(queue.entries()).value_or(""),
              R"([{"title":"Congress Alert","message":"Say \"hi\"\n","tone":"alert","at_ms":1500},)"
              R"({"title":"Saved","message":"","tone":"success","at_ms":2000},)"
              R"({"title":"Failed","message":"x","tone":"error","at_ms":3000}])");
    json::Writer agent;
    ui::toasts::writeAgentList(agent, queue.entries());
    EXPECT_EQ(agent.text(),
              R"([{"at_ms":1500,"title":"Congress Alert","message":"Say \"hi\"\n","tone":"alert"},)"
              R"({"at_ms":2000,"title":"Saved","message":"","tone":"success"},)"
              R"({"at_ms":3000,"title":"Failed","message":"x","tone":"error"}])");
}

TEST(ToastPublication, HandsTheListOverOnlyWhenTheRevisionMoved) {
    recording_kesto::reset();
    Queue queue;
    ui::toasts::Publication published;
    const auto handed = [] {
        std::vector<std::string> texts;
        for (const auto& call : recording_kesto::callsOf(Kind::setToastsJson)) texts.push_back(call.text);
        return texts;
    };

    ui::toasts::publish(queue, published);
    EXPECT_THAT(handed(), testing::ElementsAre("[]"));
    ui::toasts::publish(queue, published);
    EXPECT_EQ(handed().size(), 1u);

    queue.add("Congress Alert", "m", 5'000, Tone::alert);
    queue.tick(5'000);
    ui::toasts::publish(queue, published);
    queue.tick(6'000);
    ui::toasts::publish(queue, published);
    queue.tick(15'000);
    ui::toasts::publish(queue, published);
    EXPECT_THAT(handed(),
                testing::ElementsAre(
                    "[]", R"([{"title":"Congress Alert","message":"m","tone":"alert","at_ms":5000}])", "[]"));
    EXPECT_EQ(published.revision, 2u);
}

} // namespace
