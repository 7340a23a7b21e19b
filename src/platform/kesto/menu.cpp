#include "platform/kesto/menu.hpp"

#include "platform/kesto.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/qiv.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace kesto {

namespace {

namespace action {
constexpr std::int32_t refresh = 100;
constexpr std::int32_t resetChart = 120;
constexpr std::int32_t zoomIn = 121;
constexpr std::int32_t zoomOut = 122;
constexpr std::int32_t themeChanged = 9000;
} // namespace action

constexpr std::size_t saveAsBufferBytes = 384;
constexpr std::string_view saveAsCommand = "LAYOUT SAVEAS";

// Modifier bits of a shortcut as the menu shows it: Cmd is the Ctrl key, Control the Super key.
enum Modifier : unsigned { none = 0, command = 1, shift = 2, option = 4, control = 8 };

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
    std::string_view command = {};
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
    {"File", "Dock Back", "", none, Handler::runCommand, "DOCK BACK"},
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

std::string upper(std::string_view text) {
    std::string result{text};
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    });
    return result;
}

bool chartOnly(const Item& item) {
    if (item.handler == Handler::zoomIn || item.handler == Handler::zoomOut ||
        item.handler == Handler::resetChart) {
        return true;
    }
    if (item.handler != Handler::runCommand) return false;
    const std::string command = upper(item.command);
    return std::find(chartOnlyCommands.begin(), chartOnlyCommands.end(), command) != chartOnlyCommands.end();
}

// The keys to press, as the menu shows them: "Ctrl+Shift+D", "Alt+T", "Super+Ctrl+S".
QString shortcutText(const Item& item) {
    if (item.key.empty()) return {};
    QString text;
    if (item.modifiers & control) text += QStringLiteral("Super+");
    if (item.modifiers & command) text += QStringLiteral("Ctrl+");
    if (item.modifiers & option) text += QStringLiteral("Alt+");
    if (item.modifiers & shift) text += QStringLiteral("Shift+");
    return text + QString::fromUtf8(item.key.data(), static_cast<qsizetype>(item.key.size())).toUpper();
}

void send(std::string_view command) {
    if (NativeConfirmationOpen()) return;
    qiv_search(command.data(), command.size());
}

void runCommand(std::string_view command) {
    if (std::find(chartOnlyCommands.begin(), chartOnlyCommands.end(), upper(command)) !=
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

void chartAction(std::int32_t id) {
    if (qiv_focused_is_chart() != 0) qiv_action(id);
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

void perform(const Item& item) {
    switch (item.handler) {
    case Handler::runCommand:
        runCommand(item.command);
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
        qiv_action(action::refresh);
        break;
    case Handler::zoomIn:
        chartAction(action::zoomIn);
        break;
    case Handler::zoomOut:
        chartAction(action::zoomOut);
        break;
    case Handler::resetChart:
        chartAction(action::resetChart);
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
    case Handler::palette:
    case Handler::focusCommand:
    case Handler::separator:
        break;
    }
}

// Whether an item can be chosen now; run each time its menu opens.
bool enabled(const Item& item) {
    switch (item.handler) {
    case Handler::updates:
    case Handler::palette:
    case Handler::focusCommand:
        return false;
    default:
        return !chartOnly(item) || qiv_focused_is_chart() != 0;
    }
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
            const QString keys = shortcutText(item);
            QAction* entry = menu->addAction(keys.isEmpty() ? text : text + QLatin1Char('\t') + keys);
            QObject::connect(entry, &QAction::triggered, [&item] { perform(item); });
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
                entry->setEnabled(enabled(*item));
                if (item->handler == Handler::fullScreen) {
                    const QWidget* front = frontWindow();
                    const QString title = front != nullptr && front->isFullScreen()
                                              ? QStringLiteral("Exit Full Screen")
                                              : QStringLiteral("Enter Full Screen");
                    entry->setText(title + QLatin1Char('\t') + shortcutText(*item));
                }
            }
        });
    }
    SetThemeMenuChecks(kesto_get_theme() == 1);
    return bar;
}

const AboutPanelState& AboutPanel() { return about; }

void SetThemeMenuChecks(bool dark) {
    if (darkItem != nullptr) darkItem->setChecked(dark);
    if (lightItem != nullptr) lightItem->setChecked(!dark);
}

} // namespace kesto
