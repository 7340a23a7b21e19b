// Native UI automation over the keyboard tests' window: the argument and revision checks, the
// state's revision, the focused editor and the frame reader.
#include "boundary/kesto.h"
#include "platform/kesto/automation.hpp"
#include "platform/kesto/command_bar_field.hpp"
#include "platform/keyboard_test_support.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

#include <gmock/gmock.h>

namespace keys {
namespace {

using namespace kesto::automation;

QJsonObject Parse(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

QJsonObject State() { return Parse(kesto_ui_state()); }

QJsonObject Act(const char* operation, const char* text = nullptr, int index = -1,
                const char* revision = nullptr, int surface = 0) {
    return Parse(kesto_ui_action(operation, text, index, surface, revision));
}

class Automation : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        field_ = kesto::command_bar::FieldOf(header_);
        ASSERT_NE(field_, nullptr);
    }
    kesto::command_bar::KestoCommandField* field_ = nullptr;
};

TEST_F(Automation, RefusesBadArgumentsWithTheFirstBrokenRule) {
    const std::string longName(65, 'a');
    const std::string longText(4097, 'a');
    const std::string revision = State().value("revision").toString().toStdString();
    const std::string leadingZero = "0" + revision;
    struct Case {
        const char* operation;
        const char* text;
        int index;
        const char* revision;
        const char* error;
    };
    const Case cases[] = {
        {"nope", nullptr, -1, nullptr, "UnknownUIOperation"},
        {nullptr, nullptr, -1, nullptr, "UnknownUIOperation"},
        {longName.c_str(), nullptr, -1, nullptr, "UnknownUIOperation"},
        {"command.focus", "x", -1, nullptr, "InvalidUIArguments"},
        {"command.set", nullptr, -1, nullptr, "InvalidUIArguments"},
        {"command.select", nullptr, -1, "1", "InvalidUIArguments"},
        {"state", nullptr, 0, nullptr, "InvalidUIArguments"},
        {"command.set", "a\nb", -1, nullptr, "InvalidUIText"},
        {"command.set", longText.c_str(), -1, nullptr, "InvalidUIText"},
        {"palette.query", "\xff", -1, nullptr, "InvalidUIText"},
        {"palette.query", "a\u2028b", -1, nullptr, "InvalidUIText"},
        {"command.submit", nullptr, -1, nullptr, "UIRevisionRequired"},
        {"command.focus", nullptr, -1, "1", "UnexpectedUIRevision"},
        {"command.submit", nullptr, -1, "7a", "InvalidUIRevision"},
        {"command.submit", nullptr, -1, "123456789012345678901", "InvalidUIRevision"},
        {"command.submit", nullptr, -1, "", "InvalidUIRevision"},
        {"command.submit", nullptr, -1, leadingZero.c_str(), "StaleUIRevision"},
    };
    for (const Case& c : cases) {
        const QJsonObject reply = Act(c.operation, c.text, c.index, c.revision);
        EXPECT_EQ(reply.value("error").toString(), c.error) << (c.operation ? c.operation : "(null)");
        EXPECT_EQ(reply.value("ok"), 0);
        EXPECT_EQ(reply.value("accepted"), 0);
        EXPECT_EQ(reply.value("pending"), 0);
        EXPECT_TRUE(reply.value("native_ui").toObject().contains("revision"));
        EXPECT_FALSE(reply.contains("quit_acknowledged"));
    }
}

TEST_F(Automation, StateAnswersOneAndWindowOperationsNeedTheMainWindow) {
    const QJsonObject state = Act("state");
    EXPECT_EQ(state.value("ok"), 1);
    EXPECT_EQ(state.value("accepted"), 1);
    EXPECT_FALSE(state.contains("error"));
    // The test window is not the application's main window.
    EXPECT_EQ(Act("command.focus").value("error"), "NativeUIUnavailable");
}

TEST_F(Automation, RevisionChangesOnlyWhenTheStateDoes) {
    const QString first = State().value("revision").toString();
    EXPECT_EQ(State().value("revision").toString(), first);
    ASSERT_EQ(kesto_focus_command(), 1);
    ASSERT_TRUE(fake::WaitUntil([this] { return field_->hasFocus(); }));
    const QString focused = State().value("revision").toString();
    Type(*field_, "a");
    const QJsonObject typed = State();
    EXPECT_NE(typed.value("revision").toString(), focused);
    EXPECT_EQ(typed.value("command").toObject().value("draft"), "a");
    EXPECT_EQ(NextRevision(UINT64_MAX), 1u);
    EXPECT_EQ(NextRevision(6), 7u);
}

TEST_F(Automation, ReportsTheFocusedCommandFieldAsTheEditor) {
    EXPECT_TRUE(State().value("editor").isNull());
    ASSERT_EQ(kesto_focus_command(), 1);
    ASSERT_TRUE(fake::WaitUntil([this] { return field_->hasFocus(); }));
    Type(*field_, "abc");
    field_->setSelection(1, 2);
    const QJsonObject editor = State().value("editor").toObject();
    EXPECT_EQ(editor.value("kind"), "command");
    EXPECT_EQ(editor.value("text"), "abc");
    EXPECT_EQ(editor.value("selection_start"), 1);
    EXPECT_EQ(editor.value("selection_length"), 2);
    EXPECT_EQ(editor.value("selection_units"), "utf16");
    EXPECT_TRUE(editor.value("action").isNull());
    const QString revision = editor.value("content_revision").toString();
    EXPECT_EQ(State().value("editor").toObject().value("content_revision").toString(), revision);
    field_->setSelection(0, 1);
    EXPECT_NE(State().value("editor").toObject().value("content_revision").toString(), revision);
}

TEST_F(Automation, NeverReportsASecureField) {
    QLineEdit secret(&window_.widget());
    secret.setEchoMode(QLineEdit::Password);
    secret.show();
    secret.setFocus();
    ASSERT_TRUE(fake::WaitUntil([&] { return secret.hasFocus(); }));
    EXPECT_TRUE(State().value("editor").isNull());
    EXPECT_FALSE(OwnedEditorState().has_value());
}

TEST(WindowFrame, TakesExactlyFourNumbersInRange) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"x":0,"y":0,"width":320,"height":240})", true},
        {R"({"x":-100000,"y":100000,"width":10000,"height":10000})", true},
        {R"({"x":0,"y":0,"width":319,"height":240})", false},
        {R"({"x":0,"y":0,"width":320,"height":10001})", false},
        {R"({"x":true,"y":0,"width":320,"height":240})", false},
        {R"({"x":"0","y":0,"width":320,"height":240})", false},
        {R"({"x":0,"y":0,"width":320})", false},
        {R"({"x":0,"y":0,"width":320,"height":240,"z":1})", false},
        {R"({"x":100001,"y":0,"width":320,"height":240})", false},
        {R"([0,0,320,240])", false},
        {"", false},
    };
    for (const auto& [json, accepted] : cases)
        EXPECT_EQ(ParseWindowFrame(json).has_value(), accepted) << json;
}

TEST(Operations, KnowTheirArgumentsAndRevisions) {
    for (const char* name : {"state", "command.focus", "command.set", "command.clear", "palette.open",
                             "palette.close", "palette.query", "window.focus", "app.about"})
        EXPECT_FALSE(FindOperation(name)->revision) << name;
    for (const char* name :
         {"editor.cut", "command.select", "palette.execute", "window.set_frame", "app.quit"})
        EXPECT_TRUE(FindOperation(name)->revision) << name;
    for (const char* name : {"command.set", "palette.query"})
        EXPECT_EQ(FindOperation(name)->text, TextRule::text);
    EXPECT_EQ(FindOperation("window.set_frame")->text, TextRule::frame);
    EXPECT_EQ(FindOperation("Command.focus"), nullptr);
}

} // namespace
} // namespace keys
