#include "platform/kesto/menu.hpp"
#include "boundary/action_offsets.hpp"

#include "base/ascii.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/native.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kesto {

namespace {

namespace action {
constexpr std::int32_t refresh = action_range::id(action_range::ChartView::refresh);
constexpr std::int32_t resetChart = action_range::id(action_range::ChartView::reset);
constexpr std::int32_t zoomIn = action_range::id(action_range::ChartView::zoomIn);
constexpr std::int32_t zoomOut = action_range::id(action_range::ChartView::zoomOut);
constexpr std::int32_t themeChanged = action_range::id(action_range::Window::themeSync);
} // namespace action

constexpr std::size_t saveAsBufferBytes = 384;
constexpr std::string_view saveAsCommand = "LAYOUT SAVEAS";
constexpr std::string_view dockBackCommand = "DOCK BACK";

// Modifier bits of a key equivalent, as chords store them: Cmd is the Ctrl key, Control the Super key.
enum Modifier : unsigned {
    none = 0,
    shift = keyboard::shift,
    control = keyboard::control,
    option = keyboard::option,
    command = keyboard::command,
};

enum class Handler {
    runCommand,
    about,
    updates,
    quit,
    cut,
    copy,
    paste,
    selectAll,
    palette,
    focusCommand,
    fullScreen,
    theme,
    refresh,
    zoomIn,
    zoomOut,
    resetChart,
    minimize,
    zoom,
    bringAllToFront,
    separator,
};

struct Item {
    std::string_view menu;
    std::string_view title;
    std::string_view key;
    unsigned modifiers;
    Handler handler;
    std::string_view command;
    int tag = 0;
};

constexpr Item items[] = {
    {"qiv", "About qiv", "", none, Handler::about},
    {"qiv", "Updates come from where qiv was installed", "", none, Handler::updates},
    {"qiv", "Settings…", ",", command, Handler::runCommand, "SETTINGS"},
    {"qiv", "", "", none, Handler::separator},
    {"qiv", "Quit qiv", "q", command, Handler::quit},
    {"File", "New Chart Tab", "t", command, Handler::runCommand, "NEW TAB CHART"},
    {"File", "Split Right", "d", command, Handler::runCommand, "SPLIT RIGHT"},
    {"File", "Split Down", "d", command | shift, Handler::runCommand, "SPLIT DOWN"},
    {"File", "Pop Out Pane", "p", command | shift, Handler::runCommand, "POP"},
    {"File", "Dock Back", "", none, Handler::runCommand, dockBackCommand},
    {"File", "Close Pane", "w", command, Handler::runCommand, "CLOSE"},
    {"File", "", "", none, Handler::separator},
    {"File", "Save Workspace", "s", command, Handler::runCommand, "LAYOUT SAVE"},
    {"File", "Save Workspace As…", "s", command | shift, Handler::runCommand, saveAsCommand},
    {"Edit", "Cut", "x", command, Handler::cut},
    {"Edit", "Copy", "c", command, Handler::copy},
    {"Edit", "Paste", "v", command, Handler::paste},
    {"Edit", "Select All", "a", command, Handler::selectAll},
    {"View", "Command Palette", "k", command, Handler::palette},
    {"View", "Focus Symbol", "l", command, Handler::focusCommand},
    {"View", "Toggle Sidebar", "s", command | control, Handler::runCommand, "SIDEBAR"},
    {"View", "", "", none, Handler::separator},
    {"View", "Enter Full Screen", "f", command | control, Handler::fullScreen},
    {"View", "Dark", "", none, Handler::theme, {}, 1},
    {"View", "Light", "", none, Handler::theme, {}, 0},
    {"Workspace", "Single Chart", "1", command | option, Handler::runCommand, "LAYOUT 1"},
    {"Workspace", "Two Columns", "2", command | option, Handler::runCommand, "LAYOUT 2"},
    {"Workspace", "Four Charts", "4", command | option, Handler::runCommand, "LAYOUT 4"},
    {"Workspace", "Workspaces", "", none, Handler::runCommand, "LAYOUTS"},
    {"Chart", "Refresh Market Data", "r", command, Handler::refresh},
    {"Chart", "Zoom In", "+", command, Handler::zoomIn},
    {"Chart", "Zoom Out", "-", command, Handler::zoomOut},
    {"Chart", "Reset Chart", "0", command, Handler::resetChart},
    {"Chart", "", "", none, Handler::separator},
    {"Chart", "Trend Line", "t", option, Handler::runCommand, "TREND"},
    {"Chart", "Horizontal Line", "h", option, Handler::runCommand, "HL"},
    {"Chart", "Vertical Line", "v", option, Handler::runCommand, "VL"},
    {"Chart", "Fibonacci", "f", option, Handler::runCommand, "FIB"},
    {"Chart", "Magnet", "m", option, Handler::runCommand, "MAGNET"},
    {"Chart", "Buy Ticket", "b", shift, Handler::runCommand, "BUY"},
    {"Chart", "Sell Ticket", "s", shift, Handler::runCommand, "SELL"},
    {"Window", "Minimize", "m", command, Handler::minimize},
    {"Window", "Zoom", "", none, Handler::zoom},
    {"Window", "", "", none, Handler::separator},
    {"Window", "Bring All to Front", "", none, Handler::bringAllToFront},
    {"Help", "Command Reference", "?", command, Handler::runCommand, "HELP"},
};

constexpr std::array<std::string_view, 8> menuOrder = {"qiv",       "File",  "Edit",   "View",
                                                       "Workspace", "Chart", "Window", "Help"};

constexpr std::array<std::string_view, 7> chartOnlyCommands = {"TREND", "HL",  "VL",    "FIB",
                                                               "RESET", "LOG", "MAGNET"};

QPointer<QAction> darkItem;
QPointer<QAction> lightItem;
AboutPanelState about;
// The table row behind each menu item; the menu bar lives as long as the process.
std::map<const QAction*, const Item*> itemOf;

using base::ascii::upperCopy;

bool chartOnly(const Item& item) {
    if (item.handler == Handler::zoomIn || item.handler == Handler::zoomOut ||
        item.handler == Handler::resetChart) {
        return true;
    }
    if (item.handler != Handler::runCommand) return false;
    const std::string command = upperCopy(item.command);
    return std::find(chartOnlyCommands.begin(), chartOnlyCommands.end(), command) != chartOnlyCommands.end();
}

// The name the shortcut gate and the user's bindings know an item by.
std::optional<std::string> menuCommand(const Item& item) {
    switch (item.handler) {
    case Handler::runCommand:
        if (item.command == saveAsCommand || item.command == "LAYOUT 1" || item.command == "LAYOUT 2" ||
            item.command == "LAYOUT 4") {
            return std::nullopt;
        }
        return std::string{item.command};
    case Handler::palette:
        return "PALETTE";
    case Handler::focusCommand:
        return "COMMAND";
    case Handler::refresh:
        // The bindings' "REFRESH" refreshes the disclosure filings; this item refreshes market
        // data and keeps its own keys.
        return std::nullopt;
    case Handler::resetChart:
        return "RESET";
    default:
        return std::nullopt;
    }
}

bool actsOnFocusedView(const Item& item) {
    return item.handler == Handler::cut || item.handler == Handler::copy || item.handler == Handler::paste ||
           item.handler == Handler::selectAll;
}

void send(std::string_view command) {
    if (NativeConfirmationOpen()) return;
    qiv_search(command.data(), command.size());
}

// Opening the main window's menu bar took the focus from the popout whose pane is to dock: that
// pane gets the focus back first.
void focusPopoutBeforeMain() {
    const std::int32_t popout = Focus().popoutBeforeMain;
    if (popout < QIV_SURFACE_FIRST_POPOUT || popout == QIV_SURFACE_SETTINGS ||
        CanvasForSurface(popout) == nullptr)
        return;
    ActivateSurface(popout);
}

void runCommand(const QAction& entry, std::string_view command) {
    if (!keyboard::MenuShortcutAllowed(&entry, command)) return;
    if (command == dockBackCommand) focusPopoutBeforeMain();
    if (std::find(chartOnlyCommands.begin(), chartOnlyCommands.end(), upperCopy(command)) !=
            chartOnlyCommands.end() &&
        qiv_focused_is_chart() == 0) {
        return;
    }
    if (command != saveAsCommand) {
        send(command);
        return;
    }
    char name[saveAsBufferBytes] = {};
    if (kesto_prompt("Save Workspace As", "", name, sizeof name) != 1) return;
    send(std::string{saveAsCommand} + " " + name);
}

void chartAction(const QAction& entry, std::string_view name, std::int32_t id) {
    if (qiv_focused_is_chart() != 0 && keyboard::MenuShortcutAllowed(&entry, name)) qiv_action(id);
}

// The Edit items act on the widget with the keyboard focus, when it edits text.
void editAction(const char* slot) {
    if (QWidget* focused = QApplication::focusWidget()) QMetaObject::invokeMethod(focused, slot);
}

QWidget* frontWindow() {
    QWidget* window = QApplication::activeWindow();
    return window != nullptr ? window : MainWindow();
}

void showAbout() {
    if (about.panel == nullptr || !about.panel->isVisible()) {
        about.previousWindow = QApplication::activeWindow();
        about.previousFocus = QApplication::focusWidget();
    }
    if (about.panel == nullptr) {
        auto* panel = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About qiv"),
                                      QStringLiteral("qiv\nVersion %1").arg(QStringLiteral(QIV_VERSION_TEXT)),
                                      QMessageBox::Close);
        panel->setTextFormat(Qt::PlainText);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setWindowModality(Qt::NonModal);
        about.panel = panel;
    }
    about.panel->show();
    about.panel->raise();
    about.panel->activateWindow();
}

void perform(const QAction& entry, const Item& item) {
    switch (item.handler) {
    case Handler::runCommand:
        runCommand(entry, item.command);
        break;
    case Handler::about:
        showAbout();
        break;
    case Handler::quit:
        Quit();
        break;
    case Handler::cut:
        editAction("cut");
        break;
    case Handler::copy:
        editAction("copy");
        break;
    case Handler::paste:
        editAction("paste");
        break;
    case Handler::selectAll:
        editAction("selectAll");
        break;
    case Handler::fullScreen:
        if (QWidget* window = frontWindow())
            window->isFullScreen() ? window->showNormal() : window->showFullScreen();
        break;
    case Handler::theme:
        kesto_set_theme(item.tag);
        qiv_action(action::themeChanged);
        break;
    case Handler::refresh:
        if (keyboard::MenuShortcutAllowed(&entry, "REFRESH")) qiv_action(action::refresh);
        break;
    case Handler::zoomIn:
        chartAction(entry, "ZOOM", action::zoomIn);
        break;
    case Handler::zoomOut:
        chartAction(entry, "ZOOM", action::zoomOut);
        break;
    case Handler::resetChart:
        chartAction(entry, "RESET", action::resetChart);
        break;
    case Handler::palette:
        kesto_show_palette();
        break;
    case Handler::focusCommand:
        if (keyboard::MenuShortcutAllowed(&entry, "COMMAND")) kesto_focus_command();
        break;
    case Handler::minimize:
        if (QWidget* window = frontWindow()) window->showMinimized();
        break;
    case Handler::zoom:
        if (QWidget* window = frontWindow())
            window->isMaximized() ? window->showNormal() : window->showMaximized();
        break;
    case Handler::bringAllToFront:
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) window->raise();
        }
        break;
    case Handler::updates:
    case Handler::separator:
        break;
    }
}

// Whether an item can be chosen now; run each time its menu opens and before a key runs it.
// The items the application itself answers; the Edit and Window items and Quit act on the focused
// view, the windows or the process and are not gated.
bool applicationItem(const Item& item) {
    switch (item.handler) {
    case Handler::runCommand:
    case Handler::about:
    case Handler::palette:
    case Handler::focusCommand:
    case Handler::theme:
    case Handler::refresh:
    case Handler::zoomIn:
    case Handler::zoomOut:
    case Handler::resetChart:
        return true;
    default:
        return false;
    }
}

bool enabled(const QAction& entry, const Item& item) {
    if (item.handler == Handler::updates) return false;
    if (applicationItem(item) &&
        !keyboard::MenuShortcutAllowed(&entry, menuCommand(item).value_or(std::string{}))) {
        return false;
    }
    return !chartOnly(item) || qiv_focused_is_chart() != 0;
}

} // namespace

QMenuBar* BuildMenuBar(QWidget* window) {
    auto* bar = new QMenuBar(window);
    for (const std::string_view name : menuOrder) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        std::vector<std::pair<QAction*, const Item*>> entries;
        // Dark and Light are one choice, drawn as a pair of radio marks.
        QActionGroup* themes = nullptr;
        for (const Item& item : items) {
            if (item.menu != name) continue;
            if (item.handler == Handler::separator) {
                menu->addSeparator();
                continue;
            }
            // The text after a tab is the shortcut column; no shortcut is registered.
            QString text = QString::fromUtf8(item.title.data(), static_cast<qsizetype>(item.title.size()));
            text.replace(QLatin1Char('&'), QLatin1String("&&"));
            QAction* entry = menu->addAction(text);
            const char16_t key = item.key.empty() ? char16_t{0} : static_cast<char16_t>(item.key.front());
            keyboard::DescribeMenuItem(entry, text, key, item.modifiers, menuCommand(item),
                                       actsOnFocusedView(item));
            itemOf[entry] = &item;
            QObject::connect(entry, &QAction::triggered, [entry, &item] { perform(*entry, item); });
            if (item.handler == Handler::theme) {
                if (themes == nullptr) themes = new QActionGroup(menu);
                entry->setCheckable(true);
                entry->setActionGroup(themes);
                (item.tag == 1 ? darkItem : lightItem) = entry;
            }
            entries.emplace_back(entry, &item);
        }
        QObject::connect(menu, &QMenu::aboutToShow, [entries] {
            for (const auto& [entry, item] : entries) {
                entry->setEnabled(enabled(*entry, *item));
                if (item->handler == Handler::fullScreen) {
                    const QWidget* front = frontWindow();
                    keyboard::SetMenuItemTitle(entry, front != nullptr && front->isFullScreen()
                                                          ? QStringLiteral("Exit Full Screen")
                                                          : QStringLiteral("Enter Full Screen"));
                }
            }
        });
    }
    SetThemeMenuChecks(kesto_get_theme() == 1);
    return bar;
}

const AboutPanelState& AboutPanel() { return about; }

bool MenuItemEnabled(const QAction* entry) {
    const auto found = itemOf.find(entry);
    return found != itemOf.end() && enabled(*entry, *found->second);
}

void SetThemeMenuChecks(bool dark) {
    if (darkItem != nullptr) darkItem->setChecked(dark);
    if (lightItem != nullptr) lightItem->setChecked(!dark);
}

} // namespace kesto
