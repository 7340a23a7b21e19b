// What the native modules share with one another: the canvas registry, the shutdown flag, the
// confirmation test, the font function and the per-frame hooks of native controls and inputs.
// The canvas module defines these; the controls and inputs modules use them.
#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace kesto {

class KestoCanvas;

// Starts reading, on threads, what making the application object will need; once is enough.
void PrepareApplication();
// Makes the one application object on first need: the core may ask for fonts, themes and
// preferences before it hands over the event loop with kesto_run.
void EnsureApplication();

// Set once by the terminate sequence, before qiv_shutdown; from then on input, drawing and
// redraw entry points return at once.
extern bool nativeShuttingDown;

// The one canvas of a surface, or null.
KestoCanvas* CanvasForSurface(std::int32_t surface);
// The surface's canvas as a widget, so native controls can be parented to it.
QWidget* CanvasWidget(std::int32_t surface);
// The canvas being drawn inside qiv_draw, or null outside a frame.
KestoCanvas* ActiveDrawCanvas();
// The opacity set by kesto_set_opacity for the frame being drawn (1 outside a frame).
double DrawOpacity();

// True while a modal window or dialog is open; every native input path refuses input then.
bool NativeConfirmationOpen();
// Records the surface the user pressed in (keyboard and command focus follow it).
void ActivateSurface(std::int32_t surface);

// The font for a text style: weight 0..3, mono non-zero for the data font, size in points before
// the user's text scale.
QFont Font(std::int32_t weight, std::int32_t mono, double size);

// A tooltip text as the tooltip shows it: always as plain text, even when it looks like markup.
QString PlainToolTip(const QString& text);

// The per-frame bookkeeping of native controls and inputs of one canvas. The canvas calls
// FrameBegin before qiv_draw and FrameEnd after it; FrameEnd hides every button, choice, input,
// pulse, flash and hover tip the frame did not declare.
struct FrameHooks {
    void (*begin)(KestoCanvas& canvas) = nullptr;
    void (*end)(KestoCanvas& canvas) = nullptr;
    void (*destroyed)(KestoCanvas& canvas) = nullptr;
};
// Modules register their hooks once at start-up, in the order they must run.
void RegisterFrameHooks(FrameHooks hooks);

// The moments of the application's life that other native modules take part in. Each hook may be
// null; hooks run in the order they were registered.
struct LifecycleHooks {
    // The main window and its canvases exist; the tick timer has not started yet.
    void (*launched)() = nullptr;
    // Quitting has begun and the core is still running: report state, stop own animations.
    void (*terminating)() = nullptr;
    // qiv_shutdown has returned: close streams, windows and listeners.
    void (*terminated)() = nullptr;
    // The event loop has returned and the application object still exists: delete what runs a
    // thread of its own, such as a network access, which would otherwise go on into the
    // process's exit handlers and use the TLS library while they tear it down.
    void (*ended)() = nullptr;
    // kesto_set_fonts was applied: re-font native text controls with Font().
    void (*fontsChanged)() = nullptr;
    // kesto_set_theme was applied (the application palette already carries the theme).
    void (*themeChanged)() = nullptr;
};
void RegisterLifecycleHooks(LifecycleHooks hooks);

} // namespace kesto
