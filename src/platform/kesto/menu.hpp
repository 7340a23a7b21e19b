// The main menu. Items show their shortcut texts, but shortcuts are not live here: keys reach the
// one application-wide key filter, which runs the item a chord belongs to. Items send their command text to
// the core's command executor (qiv_search) or an ActionId (qiv_action).
#pragma once

#include <QMenuBar>
#include <QPointer>

class QAction;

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

// Whether a menu item can be chosen now (its menu's check, also made before a key runs it).
bool MenuItemEnabled(const QAction* entry);

// Checks exactly one of the View menu's "Dark" and "Light" items.
void SetThemeMenuChecks(bool dark);

} // namespace kesto
