// The main menu. Items show their shortcut texts, but shortcuts are not live here: keys reach the
// one application-wide key filter. Items send their command text to the core's command executor
// (qiv_search) or an ActionId (qiv_action).
#pragma once

#include <QMenuBar>

namespace kesto {

QMenuBar* BuildMenuBar(QWidget* window);
// Checks exactly one of the View menu's "Dark" and "Light" items.
void SetThemeMenuChecks(bool dark);

} // namespace kesto
