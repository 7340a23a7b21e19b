// What the keyboard, command bar and palette tests share: a window with a header canvas holding
// the command field and a popout canvas that takes the keys, and key presses delivered to a
// window as the window system delivers them, so the application's key filter sees them first.
#pragma once

#include "platform/controls_support.hpp"
#include "platform/keyboard_fake_core.hpp"

#include <QString>

#include <gtest/gtest.h>

namespace keys {

class KeyboardTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Presses and releases a key in the window that shows `widget`.
    void Press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               const QString& text = {});
    // Types the characters one key at a time into the window of `widget`.
    void Type(QWidget& widget, const QString& text);

    fake::TestWindow window_;
    kesto::KestoCanvas* header_ = nullptr;
    kesto::KestoCanvas* popout_ = nullptr;
};

} // namespace keys
