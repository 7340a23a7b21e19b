#include "app/agent/arguments.hpp"
#include "app/agent/research_arguments.hpp"
#include "app/app_fixture.hpp"
#include "app/shell/exports.hpp"

#include "boundary/qiv.h"

#include <gmock/gmock.h>

namespace {

using app_test::AppTest;
using base::Error;
using recording_kesto::Kind;

class Rpc : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        app::exports::install(app.get());
    }
    void TearDown() override { app::exports::install(nullptr); }
    static std::string call(std::string_view request) { return qiv_rpc(request.data(), request.size()); }
};

TEST_F(Rpc, AnswersEnvelopeErrors) {
    struct Case {
        std::string request;
        std::string_view reply;
        bool noticed;
    };
    std::string tooLarge(app::rpc::maxRequestBytes + 1, ' ');
    std::string largest(app::rpc::maxRequestBytes, ' ');
    largest.replace(0, 16, R"({"method":"x"}  )");
    const Case cases[] = {
        {tooLarge, R"({"ok":false,"error":"RequestTooLarge"})", false},
        {"", R"({"ok":false,"error":"MalformedJSON"})", false},
        {"{", R"({"ok":false,"error":"MalformedJSON"})", false},
        {R"({"method":"state"} x)", R"({"ok":false,"error":"MalformedJSON"})", false},
        {"[]", R"({"ok":false,"error":"ExpectedObject"})", true},
        {"{}", R"({"ok":false,"error":"MissingArgument"})", true},
        {R"({"method":42})", R"({"ok":false,"error":"ExpectedString"})", true},
        {R"({"method":"no_such_method"})", R"({"ok":false,"error":"UnknownMethod"})", true},
        {largest, R"({"ok":false,"error":"UnknownMethod"})", true},
    };
    for (const Case& c : cases) {
        app->status.clear();
        recording_kesto::reset();
        EXPECT_EQ(call(c.request), c.reply) << c.request.substr(0, 40);
        EXPECT_EQ(!app->status.text.empty(), c.noticed) << c.request.substr(0, 40);
        EXPECT_EQ(app->status.isError, c.noticed);
        EXPECT_EQ(recording_kesto::callsOf(Kind::redraw).size(), c.noticed ? 1u : 0u);
        EXPECT_FALSE(app->rpc.agentRequest);
    }
    EXPECT_EQ(app->status.text, "UnknownMethod");
}

TEST_F(Rpc, EachReplyReplacesTheLast) {
    const char* first = qiv_rpc("[]", 2);
    const std::string firstText = first;
    const char* second = qiv_rpc("{}", 2);
    EXPECT_EQ(firstText, R"({"ok":false,"error":"ExpectedObject"})");
    EXPECT_EQ(std::string{second}, R"({"ok":false,"error":"MissingArgument"})");
    EXPECT_EQ(app->rpc.reply, second);
}

json::Value request(std::string_view text) { return json::parse(text).value(); }

TEST(RpcArguments, ReadsPages) {
    using app::rpc::Page;
    const std::pair<std::string_view, Page> pages[] = {
        {R"({"offset":0})", {0, 200}},
        {R"({"offset":990,"limit":500})", {990, 1000}},
        {R"({"offset":5000})", {1000, 1000}},
        {R"({"offset":3.0,"limit":2})", {3, 5}},
    };
    for (const auto& [text, page] : pages) EXPECT_EQ(app::rpc::rpcPage(request(text), 1000), page) << text;

    const std::pair<std::string_view, Error> failures[] = {
        {R"({"limit":0})", Error::InvalidPagination},
        {R"({"limit":501})", Error::InvalidPagination},
        {R"({"limit":2.5})", Error::InvalidPagination},
        {R"({"limit":-1})", Error::InvalidPagination},
        {R"({"offset":9007199254740992})", Error::InvalidPagination},
        {R"({"limit":"10"})", Error::ExpectedNumber},
        {R"({"limit":null})", Error::ExpectedNumber},
        {R"({"offset":123456789012345678901234567890})", Error::ExpectedNumber},
        {"[]", Error::ExpectedObject},
    };
    for (const auto& [text, error] : failures)
        EXPECT_EQ(app::rpc::rpcPage(request(text), 1000), base::fail(error)) << text;
    EXPECT_EQ(app::rpc::jsonNumber(request("{}"), "x"), base::fail(Error::MissingArgument));
}

TEST(RpcArguments, ResearchReadersAreStrict) {
    namespace research = app::crypto::research;
    const json::Value args = request(R"({"method":"data","slippage_bps":null,"n":-5,"f":5.5,"s":"x","":1})");
    EXPECT_EQ(research::integer(args, "slippage_bps", 50), 50u);
    EXPECT_EQ(research::integer(args, "missing"), base::fail(Error::IntegerRequired));
    EXPECT_EQ(research::integer(args, "n"), base::fail(Error::InvalidInteger));
    EXPECT_EQ(research::integer(args, "f"), base::fail(Error::InvalidInteger));
    EXPECT_EQ(research::integer(args, "s"), base::fail(Error::InvalidInteger));
    EXPECT_EQ(research::text(args, "s"), "x");
    EXPECT_EQ(research::text(args, "slippage_bps"), base::fail(Error::StringRequired));
    EXPECT_EQ(research::only(args, {"slippage_bps", "n", "f", "s"}), base::fail(Error::UnexpectedArgument));
    EXPECT_TRUE(research::only(args, {"slippage_bps", "n", "f", "s", ""}));
    EXPECT_EQ(research::only(request("[]"), {}), base::fail(Error::InvalidArguments));
}

} // namespace
