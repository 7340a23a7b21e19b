// The application shell: the one application object, the main window with its root view and
// canvases, the one-second tick, the smoke run, and the quit sequence (also on SIGTERM and SIGINT).
#pragma once

#include <QMainWindow>

namespace kesto {

class KestoRoot;

// The main window and its root view, or null before launch and after quitting.
QMainWindow* MainWindow();
KestoRoot* MainRoot();

// Quits as the user does: the terminate sequence, then the process ends.
void Quit();
bool Quitting();
// Ends the application once its event loop has returned from quitting: runs the `ended` hooks,
// then deletes the main window and the application object.
void EndApplication();

void RunFontsChangedHooks();
void RunThemeChangedHooks();

} // namespace kesto
