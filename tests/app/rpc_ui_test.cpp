// The `ui` agent method: its argument checks, and the native layer's verdict as booleans.
#include "app/rpc_fixture.hpp"

#include <gmock/gmock.h>

namespace {

using recording_kesto::Kind;
using rpc_test::RpcApp;

class NativeUI : public RpcApp {};

TEST_F(NativeUI, RefusesBadArgumentsBeforeTheNativeLayer) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"({"operation":"window.spin"})", "UnknownUIOperation"},
        {R"({"operation":"state","expected_confirmation_id":"1"})", "UnexpectedConfirmationId"},
        {R"({"operation":"window.set_frame","x":0,"y":0,"width":800,"expected_revision":"1"})",
         "InvalidUIArguments"},
        {R"({"operation":"window.set_frame","x":0,"y":0,"width":319,"height":400,"expected_revision":"1"})",
         "InvalidWindowFrame"},
        {R"({"operation":"window.set_frame","x":0,"y":0,"width":800,"height":600,"expected_revision":"1","pane_id":1})",
         "FloatingPaneRequired"},
        {R"({"operation":"command.set","text":"a\nb"})", "InvalidUIText"},
        {R"({"operation":"command.set","text":"a\u2028b"})", "InvalidUIText"},
        {R"({"operation":"command.focus","index":1})", "InvalidUIArguments"},
        {R"({"operation":"command.select","index":2147483648,"expected_revision":"1"})", "InvalidUIIndex"},
        {R"({"operation":"command.select","index":1.5,"expected_revision":"1"})", "InvalidUIIndex"},
        {R"({"operation":"editor.copy"})", "UIRevisionRequired"},
        {R"({"operation":"palette.open","expected_revision":"3"})", "UnexpectedUIRevision"},
        {R"({"operation":"editor.copy","expected_revision":"0"})", "InvalidUIRevision"},
        {R"({"operation":"app.about","pane_id":1})", "UnexpectedPaneId"},
        {R"({"operation":"command.submit","expected_revision":"1","pane_id":1})", "WrongUIOwner"},
    };
    for (const auto& [arguments, name] : cases) {
        const std::string request = R"({"method":"ui",)" + std::string{arguments.substr(1)};
        EXPECT_EQ(error(request), name) << arguments;
    }
    EXPECT_TRUE(recording_kesto::callsOf(Kind::uiAction).empty());
}

TEST_F(NativeUI, TakesOneAsSuccessAndAnswersBooleans) {
    const json::Value answer = reply(R"({"method":"ui","operation":"palette.open"})");
    EXPECT_EQ(*answer.find("ok")->asBool(), true);
    EXPECT_EQ(*answer.find("accepted")->asBool(), true);
    EXPECT_EQ(*answer.find("pending")->asBool(), false);
    EXPECT_EQ(*answer.find("quit_acknowledged")->asBool(), false);
    EXPECT_TRUE(answer.find("native_ui")->isObject());
    const std::vector<recording_kesto::Call> actions = recording_kesto::callsOf(Kind::uiAction);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].text, "palette.open");
    EXPECT_EQ(actions[0].value, -1);
}

TEST_F(NativeUI, AStaleRevisionIsRefusedAndLeavesTheNoticeAlone) {
    app->status.set("Saved", false);
    recording_kesto::answers().uiReply = R"({"ok":0,"accepted":0,"pending":0,"error":"StaleUIRevision"})";
    EXPECT_EQ(call(R"({"method":"ui","operation":"command.submit","expected_revision":"7"})"),
              failure("StaleUIRevision"));
    EXPECT_EQ(recording_kesto::callsOf(Kind::uiAction).at(0).expectedRevision, "7");
    EXPECT_EQ(app->status.text, "Saved");
}

} // namespace
