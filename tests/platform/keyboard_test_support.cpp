#include "platform/keyboard_test_support.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/command_history.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/kesto/preferences.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace keys {

void KeyboardTest::SetUp() {
    ResetCore();
    kesto::keyboard::InstallKeyFilter();
    kesto::preferences::Preferences().set("commandHistory", json::Value{json::Array{}});
    core().frames[QIV_SURFACE_HEADER] = [] { kesto_search(QIV_SURFACE_HEADER, 10, 4, 400, 30); };
    header_ = &window_.addCanvas(QIV_SURFACE_HEADER, QRect(0, 0, 1000, 40));
    popout_ = &window_.addCanvas(QIV_SURFACE_FIRST_POPOUT, QRect(0, 50, 1000, 600));
    header_->render();
    kesto_set_command_text("");
    kesto::ActivateSurface(QIV_SURFACE_FIRST_POPOUT);
    popout_->setFocus(Qt::OtherFocusReason);
    fake::WaitUntil([this] { return popout_->hasFocus(); });
    core().calls.clear();
}

void KeyboardTest::TearDown() {
    kesto_shortcut_capture(0, 0);
    kesto::palette::HidePalette();
    kesto::Focus() = kesto::FocusState{};
}

void KeyboardTest::Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QWindow* target = widget.window()->windowHandle();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

void KeyboardTest::Type(QWidget& widget, const QString& text) {
    for (const QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        Press(widget, key, modifiers, QString(c));
    }
}

} // namespace keys
