// The application-wide key filter and the routes it tries in order: shortcut capture, the user's
// shortcuts, the bare chart keys, the menus' key equivalents, cancelling a pane drag, the trade
// keys and typing anywhere into the command bar.
#include "platform/kesto/keyboard.hpp"
#include "base/ascii.hpp"
#include "boundary/action_offsets.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/command_bar.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/keyboard_internal.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/kesto/root.hpp"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstring>

namespace kesto::keyboard {
namespace {

namespace action {
constexpr std::int32_t zoomIn = action_range::id(action_range::ChartView::zoomIn);
constexpr std::int32_t zoomOut = action_range::id(action_range::ChartView::zoomOut);
} // namespace action

constexpr std::int32_t barsPerArrow = 5;
constexpr std::size_t maxDraftBytes = 4096;
constexpr std::size_t maxListBytes = 65'536;

constexpr std::string_view paletteCommand = "PALETTE";
constexpr std::string_view focusCommand = "COMMAND";
constexpr std::array<std::string_view, 7> drawingToolCommands = {"TREND", "HL",  "VL",    "FIB",
                                                                 "RESET", "LOG", "MAGNET"};

// Main thread only.
std::optional<std::vector<Binding>> shortcutBindings;

bool TextEditor(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

// The widget that has the keyboard in the key's window, else in the active window.
QWidget* FirstResponder() { return QApplication::focusWidget(); }

bool CommandModifiersHeld(const KeyPress& key) { return (key.modifiers & commandModifiers) != 0; }

QWidget* TopLevelFor(const QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) return widget;
    }
    return nullptr;
}

// The surface a window's keys act on: the main window is 3, the palette 2, a popout or the
// settings window its own; -1 for any other window.
std::int32_t KeySurface(const QWidget* window) {
    if (window == nullptr) return -1;
    if (window == palette::PaletteWindow()) return QIV_SURFACE_HEADER;
    return SurfaceForWindow(window);
}

void RunShortcut(const Binding& binding, std::int32_t surface, bool textEditing) {
    if (binding.command == paletteCommand) {
        if (palette::PaletteVisible()) {
            palette::DismissPalette();
        } else {
            kesto_show_palette();
        }
        return;
    }
    FocusState& focus = Focus();
    std::int32_t target = surface;
    if (surface == QIV_SURFACE_HEADER || (textEditing && focus.transferringCommandFocus))
        target = focus.commandSurface;
    if (target == QIV_SURFACE_WORKSPACE || target > QIV_SURFACE_WATCHLIST_PANEL) ActivateSurface(target);
    if (binding.command == focusCommand) {
        kesto_focus_command();
        return;
    }
    command_bar::RunCommand(binding.command);
}

// The user's shortcuts: true when one ran.
bool PerformUserShortcut(const KeyPress& key, std::int32_t surface, bool textEditing) {
    if (!shortcutBindings || key.code == 0) return false;
    for (const Binding& binding : *shortcutBindings) {
        if (binding.key != key.code || binding.modifiers != key.modifiers) continue;
        if (!ShortcutKeyboardAllowed(binding.command, key, textEditing)) return false;
        RunShortcut(binding, surface, textEditing);
        return true;
    }
    return false;
}

// A key that the menus and the focused view may take: the menus' key equivalents answer keys
// held with Ctrl, Alt or Super; everything else goes on to the view.
bool OfferToMenus(const KeyPress& key, bool textEditing) {
    if (!CommandModifiersHeld(key) || NativeConfirmationOpen()) return false;
    return PerformMenuKeyEquivalent(key, textEditing);
}

bool TradeKey(const KeyPress& key) {
    if (key.modifiers != shift || shortcutBindings) return false;
    if (key.code == u'b') {
        command_bar::RunCommand("BUY");
        return true;
    }
    if (key.code == u's') {
        command_bar::RunCommand("SELL");
        return true;
    }
    return false;
}

bool Route(QWidget* window, const QKeyEvent& event) {
    const KeyPress key = ReadKey(event);
    const std::int32_t surface = KeySurface(window);
    if (surface < 0)
        return QApplication::activePopupWidget() == nullptr &&
               OfferToMenus(key, TextEditor(FirstResponder()));

    if (kesto_shortcut_capture_action() != 0) {
        if (CaptureKey(window, key)) return true;
    }
    if (NativeConfirmationOpen()) return true;

    const bool textEditing = TextEditor(FirstResponder());
    if (PerformUserShortcut(key, surface, textEditing)) return true;
    if (PerformBareChartKey(event)) return true;
    if (surface == QIV_SURFACE_HEADER || textEditing) return OfferToMenus(key, textEditing);
    if (CommandModifiersHeld(key)) return OfferToMenus(key, textEditing);

    // Escape closes the settings window, as it closes the palette; a field being edited takes it
    // first.
    if (surface == QIV_SURFACE_SETTINGS && key.qtKey == Qt::Key_Escape && key.modifiers == 0) {
        window->close();
        return true;
    }

    // Escape lets go of a pane or scrollbar drag; without one it goes on as any key.
    if (key.qtKey == Qt::Key_Escape && !(key.modifiers & shift) && qiv_cancel_workspace_drag() != 0)
        return true;
    ActivateSurface(surface);
    if (TradeKey(key)) return true;
    return TypeAnywhere(event, surface);
}

// Sees every key press once, as it reaches its window and before any widget.
class KestoKeyMonitor final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWindowType() || nativeShuttingDown) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (ModifierOnly(key)) return false;
        return Route(TopLevelFor(static_cast<QWindow*>(watched)), key);
    }
};

QPointer<KestoKeyMonitor> keyMonitor;

void InstallKeyMonitor() {
    if (keyMonitor != nullptr) return;
    keyMonitor = new KestoKeyMonitor;
    qApp->installEventFilter(keyMonitor);
    if (QMainWindow* window = MainWindow()) ApplyShortcutMenus(window->menuBar());
}

void RemoveKeyMonitor() { delete keyMonitor.data(); }

[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks(
        {.launched = InstallKeyMonitor, .terminating = StopShortcutCapture, .terminated = RemoveKeyMonitor});
    return true;
}();

} // namespace

void InstallKeyFilter() { InstallKeyMonitor(); }

const std::optional<std::vector<Binding>>& ShortcutBindings() { return shortcutBindings; }

const Binding* BindingForCommand(std::string_view command) {
    if (!shortcutBindings) return nullptr;
    const auto found = std::ranges::find(*shortcutBindings, command, &Binding::command);
    return found == shortcutBindings->end() ? nullptr : &*found;
}

bool ShortcutKeyboardAllowed(std::string_view command, const KeyPress& key, bool textEditing) {
    if (NativeConfirmationOpen()) return false;
    if (command == paletteCommand) return true;
    if (palette::PaletteVisible()) return false;
    const bool commandField = command_bar::CommandEditorFocused(FirstResponder());
    if (textEditing && !commandField) return false;
    if (!CommandModifiersHeld(key)) {
        if (!command_bar::CommandDraft().empty()) return false;
        if (commandField && key.code >= 32 && key.code <= 126) return false;
    }
    if (std::ranges::find(drawingToolCommands, base::ascii::upperCopy(command)) != drawingToolCommands.end())
        return qiv_focused_is_chart() != 0;
    return true;
}

bool PerformBareChartKey(const QKeyEvent& event) {
    if (NativeConfirmationOpen() || palette::PaletteVisible() || !command_bar::CommandDraft().empty())
        return false;
    if (qiv_focused_is_chart() == 0) return false;
    const QWidget* responder = FirstResponder();
    if (TextEditor(responder) && !command_bar::CommandEditorFocused(responder)) return false;

    const KeyPress key = ReadKey(event);
    const QString& text = key.text;
    switch (key.modifiers) {
    case 0:
        switch (key.qtKey) {
        case Qt::Key_Escape:
            command_bar::RunCommand("ESC");
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            command_bar::RunCommand("DELETE");
            return true;
        case Qt::Key_Left:
            qiv_pan_bars(-barsPerArrow);
            return true;
        case Qt::Key_Right:
            qiv_pan_bars(barsPerArrow);
            return true;
        default:
            break;
        }
        if (text == QLatin1String("=") || text == QLatin1String("+")) {
            qiv_action(action::zoomIn);
            return true;
        }
        if (text == QLatin1String("-")) {
            qiv_action(action::zoomOut);
            return true;
        }
        return false;
    case shift:
        if (text != QLatin1String("+")) return false;
        qiv_action(action::zoomIn);
        return true;
    case command:
        if (key.qtKey == Qt::Key_Up) {
            qiv_action(action::zoomIn);
            return true;
        }
        if (key.qtKey == Qt::Key_Down) {
            qiv_action(action::zoomOut);
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TypeAnywhere(const QKeyEvent& event, std::int32_t surface) {
    if (NativeConfirmationOpen() || palette::PaletteVisible() || TextEditor(FirstResponder())) return false;
    const KeyPress key = ReadKey(event);
    if (CommandModifiersHeld(key) || key.text.isEmpty() || HasControlCharacter(key.text)) return false;
    const QChar first = key.text.front();
    if (first.unicode() >= key::functionArea && first.unicode() < key::functionAreaEnd) return false;

    const std::string& draft = command_bar::CommandDraft();
    const bool starts = first.unicode() < 128 && first.isLetterOrNumber();
    const bool mayStart = first == QLatin1Char('^') || first == QLatin1Char('?');
    if (!starts && !mayStart && draft.empty()) return false;

    QString typed = key.text;
    for (QChar& c : typed) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = c.toUpper();
    }
    const std::string next = draft + typed.toStdString();
    if (next.size() > maxDraftBytes) return false;

    ActivateSurface(surface);
    kesto_set_command_text(next.c_str());
    kesto_focus_command();
    command_bar::ContinueTypedDraft();
    return true;
}

} // namespace kesto::keyboard

using namespace kesto;
using namespace kesto::keyboard;

extern "C" int32_t kesto_set_shortcuts(const char* shortcutsJson) {
    if (shortcutsJson == nullptr) return 0;
    const std::size_t length = ::strnlen(shortcutsJson, maxListBytes + 1);
    auto bindings = ParseShortcutList(std::string_view{shortcutsJson, length});
    if (!bindings) return 0;
    shortcutBindings = std::move(*bindings);
    if (QMainWindow* window = MainWindow()) ApplyShortcutMenus(window->menuBar());
    return 1;
}
