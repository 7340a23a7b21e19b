// The palette window with real key and mouse events: rows, wrapping selection, running a row,
// typing from the list, and the outside click that closes it.
#include "boundary/kesto.h"
#include "platform/kesto/palette_window.hpp"
#include "platform/keyboard_test_support.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include <gmock/gmock.h>

namespace keys {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* rows = R"([
    {"label":"Chart","command":"GP","target_id":"11","kind":"panel","hotkey":"Cmd+G","recent":true},
    {"label":"News","command":"N","target_id":"12","kind":"panel","recent":false},
    {"label":"Dark theme","command":"THEME DARK","target_id":"13","kind":"theme"}])";

class Palette : public KeyboardTest {
protected:
    void SetUp() override {
        KeyboardTest::SetUp();
        core().palette = rows;
        kesto_show_palette();
        palette_ = kesto::palette::PaletteWindow();
        ASSERT_NE(palette_, nullptr);
        list_ = palette_->findChild<QListWidget*>();
        query_ = palette_->findChild<QLineEdit*>();
        ASSERT_TRUE(fake::WaitUntil([this] { return query_->hasFocus(); }));
    }

    QWidget* palette_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* query_ = nullptr;
};

TEST_F(Palette, ShowsTheRowsWithTheFirstSelected) {
    EXPECT_TRUE(kesto::palette::PaletteVisible());
    EXPECT_THAT(core().paletteQueries, ElementsAre(""));
    ASSERT_EQ(list_->count(), 3);
    EXPECT_EQ(list_->currentRow(), 0);
    EXPECT_EQ(list_->item(0)->data(Qt::AccessibleTextRole).toString(), "Recent, panel, Chart, , Cmd+G");
    EXPECT_EQ(list_->item(1)->data(Qt::AccessibleTextRole).toString(), "All, panel, News, ");
}

TEST_F(Palette, UpAndDownWrapAround) {
    Press(*query_, Qt::Key_Up);
    EXPECT_EQ(list_->currentRow(), 2);
    Press(*query_, Qt::Key_Down);
    EXPECT_EQ(list_->currentRow(), 0);
    Press(*query_, Qt::Key_Tab);
    EXPECT_EQ(list_->currentRow(), 1);
}

TEST_F(Palette, ReturnRunsTheSelectedRowAfterClosing) {
    Press(*query_, Qt::Key_Down);
    Press(*query_, Qt::Key_Return);
    EXPECT_FALSE(kesto::palette::PaletteVisible());
    EXPECT_THAT(core().calls, ElementsAre("qiv_palette_execute 12"));
}

TEST_F(Palette, TypingInTheListEditsTheQueryAndABadReplyKeepsTheRows) {
    list_->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(fake::WaitUntil([this] { return list_->hasFocus(); }));
    core().palette = R"({"not":"rows"})";
    Press(*list_, Qt::Key_X, Qt::NoModifier, "x");
    EXPECT_EQ(query_->text(), "x");
    EXPECT_TRUE(query_->hasFocus());
    EXPECT_THAT(core().paletteQueries, ElementsAre("", "x"));
    EXPECT_EQ(list_->count(), 3);
}

TEST_F(Palette, EscapeClosesAndAClickOutsideNeverReachesTheWindowBelow) {
    Press(*query_, Qt::Key_Escape);
    EXPECT_FALSE(kesto::palette::PaletteVisible());

    kesto_show_palette();
    QPushButton below(QStringLiteral("Below"), &window_.widget());
    below.setGeometry(20, 660, 100, 30);
    below.show();
    int clicks = 0;
    QObject::connect(&below, &QPushButton::clicked, [&clicks] { ++clicks; });
    QWindow* target = window_.widget().windowHandle();
    const QPointF point(40, 670);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, target->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    EXPECT_FALSE(kesto::palette::PaletteVisible());
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace keys
