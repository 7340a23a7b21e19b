// The main menu. Items show their shortcut texts, but shortcuts are not live here: keys reach the
// one application-wide key filter. Items send their command text to the core's command executor
// (qiv_search) or an ActionId (qiv_action).
#pragma once

#include <QMenuBar>
#include <QPointer>

namespace kesto {

QMenuBar* BuildMenuBar(QWidget* window);
// The about panel once shown, and the window and focus from before it opened, so that it can be
// closed and the focus given back.
struct AboutPanelState {
    QPointer<QWidget> panel;
    QPointer<QWidget> previousWindow;
    QPointer<QWidget> previousFocus;
};
const AboutPanelState& AboutPanel();

// Checks exactly one of the View menu's "Dark" and "Light" items.
void SetThemeMenuChecks(bool dark);

} // namespace kesto
