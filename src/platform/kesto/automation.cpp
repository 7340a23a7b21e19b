// Native UI automation: the checks and effects of one agent operation, and the two entry points.
#include "platform/kesto/automation.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/command_bar.hpp"
#include "platform/kesto/command_bar_field.hpp"
#include "platform/kesto/command_history.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/menu.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/kesto/popout_geometry.hpp"
#include "platform/kesto/popouts.hpp"
#include "platform/kesto/rpc.hpp"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace kesto::automation {
namespace {

using G = Group;
using T = TextRule;

constexpr std::array operations{
    Operation{"state", G::state},
    Operation{"command.focus", G::command},
    Operation{"command.set", G::command, T::text},
    Operation{"command.clear", G::command},
    Operation{"command.select", G::command, T::none, true, true},
    Operation{"command.complete", G::command, T::none, false, true},
    Operation{"command.history_previous", G::command, T::none, false, true},
    Operation{"command.history_next", G::command, T::none, false, true},
    Operation{"command.submit", G::command, T::none, false, true},
    Operation{"editor.cut", G::editor, T::none, false, true},
    Operation{"editor.copy", G::editor, T::none, false, true},
    Operation{"editor.paste", G::editor, T::none, false, true},
    Operation{"editor.select_all", G::editor, T::none, false, true},
    Operation{"palette.open", G::palette},
    Operation{"palette.close", G::palette},
    Operation{"palette.query", G::palette, T::text},
    Operation{"palette.select", G::palette, T::none, true, true},
    Operation{"palette.complete", G::palette, T::none, false, true},
    Operation{"palette.execute", G::palette, T::none, false, true},
    Operation{"window.focus", G::window},
    Operation{"window.minimize", G::window, T::none, false, true},
    Operation{"window.restore", G::window, T::none, false, true},
    Operation{"window.zoom", G::window, T::none, false, true},
    Operation{"window.fullscreen", G::window, T::none, false, true},
    Operation{"window.set_frame", G::window, T::frame, false, true},
    Operation{"window.bring_all_front", G::window, T::none, false, true},
    Operation{"app.about", G::app},
    Operation{"app.about_close", G::app, T::none, false, true},
    Operation{"app.quit", G::app, T::none, false, true},
};
static_assert(operations.size() == 29);

constexpr double maxFrameOrigin = 100000;
constexpr double minFrameWidth = 320, minFrameHeight = 240, maxFrameSize = 10000;
constexpr QSizeF mainMinimumContent{900, 560};
constexpr QSizeF popoutMinimumContent{320, 240};
constexpr std::string_view encodingFailed = R"({"ok":false,"error":"NativeUIEncodingFailed"})";

bool nativeUIPendingReply = false;
std::string stateText;
std::string replyText;

using Error = std::optional<std::string_view>;

const char* NativeUIReply(Error error) {
    QJsonObject reply{{"ok", error ? 0 : 1},
                      {"accepted", error ? 0 : 1},
                      {"pending", !error && nativeUIPendingReply ? 1 : 0},
                      {"native_ui", NativeUIState()}};
    if (error) reply.insert("error", QString::fromUtf8(error->data(), static_cast<qsizetype>(error->size())));
    if (nativeUIQuitPending) reply.insert("quit_acknowledged", true);
    const QByteArray bytes = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    replyText = bytes.isEmpty() ? std::string{encodingFailed} : bytes.toStdString();
    return replyText.c_str();
}

command_bar::KestoCommandField* Field() {
    return dynamic_cast<command_bar::KestoCommandField*>(command_bar::CommandField());
}
QLineEdit* PaletteQuery() {
    QWidget* window = palette::PaletteWindow();
    return window != nullptr ? window->findChild<QLineEdit*>() : nullptr;
}
QListWidget* PaletteList() {
    QWidget* window = palette::PaletteWindow();
    return window != nullptr ? window->findChild<QListWidget*>() : nullptr;
}

bool HasSheet(const QWidget* window) {
    if (window == nullptr) return false;
    for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal) return true;
    return false;
}

struct Target {
    std::int32_t surface = 0;
    QWidget* window = nullptr;
};

// The window an operation acts on: 0 is the main window for set_frame and the active surface's
// window otherwise (its main-window surfaces all mean the main window).
std::optional<Target> ResolveTarget(const Operation& op, std::int32_t surface, Error& error) {
    if (surface == 0) {
        const std::int32_t active = Focus().activeSurface;
        surface = op.name == "window.set_frame" || active < QIV_SURFACE_FIRST_POPOUT ? QIV_SURFACE_WORKSPACE
                                                                                     : active;
    }
    if (surface != QIV_SURFACE_WORKSPACE && surface < QIV_SURFACE_FIRST_POPOUT) {
        error = "UnknownNativeWindow";
        return std::nullopt;
    }
    KestoCanvas* canvas = CanvasForSurface(surface);
    if (canvas == nullptr) {
        error = "UnknownNativeWindow";
        return std::nullopt;
    }
    QWidget* window =
        surface == QIV_SURFACE_WORKSPACE ? static_cast<QWidget*>(MainWindow()) : canvas->window();
    if (window == nullptr || HasSheet(window)) {
        error = "NativeDialogOpen";
        return std::nullopt;
    }
    return Target{surface, window};
}

// Up and Down in the command field while the list is closed: through the history, newest first.
void BrowseHistory(command_bar::KestoCommandField& field, int step) {
    const std::vector<QString> history = command_history::CommandHistory();
    const int count = static_cast<int>(history.size());
    if (step < 0 && count > 0) {
        if (field.historyIndex == -1) field.historyDraft = field.text();
        field.historyIndex = std::min(count - 1, field.historyIndex + 1);
        field.setText(history[static_cast<std::size_t>(field.historyIndex)]);
    } else if (step > 0 && field.historyIndex >= 0) {
        --field.historyIndex;
        if (field.historyIndex == -1)
            field.setText(field.historyDraft.value_or(QString{}));
        else if (field.historyIndex < count)
            field.setText(history[static_cast<std::size_t>(field.historyIndex)]);
    }
    field.enableGo();
    command_bar::DraftChanged(&field);
    command_bar::SuggestionsUpdate(field);
    field.caretToEnd();
}

Error EditorOperation(const Operation& op, std::int32_t surface) {
    if (surface != 0) return "UnexpectedPaneId";
    QLineEdit* editor = nullptr;
    if (!OwnedEditorState(&editor) || editor == nullptr) return "OwnedEditorNotFocused";
    const bool cuts = op.name == "editor.cut";
    if ((cuts || op.name == "editor.copy") && !editor->hasSelectedText()) return "EditorSelectionRequired";
    if ((cuts || op.name == "editor.paste") && editor->isReadOnly()) return "EditorReadOnly";
    if (cuts)
        editor->cut();
    else if (op.name == "editor.copy")
        editor->copy();
    else if (op.name == "editor.paste")
        editor->paste();
    else
        editor->selectAll();
    kesto_flush();
    return std::nullopt;
}

// The checks that depend on what is on screen, in their fixed order.
Error Preconditions(const Operation& op, std::int32_t index) {
    command_bar::KestoCommandField* field = Field();
    if (op.group == G::palette && op.name != "palette.open" && !palette::PaletteVisible())
        return "PaletteNotOpen";
    if (op.name == "palette.select") {
        const QListWidget* list = PaletteList();
        if (list == nullptr || index >= list->count()) return "InvalidUIIndex";
    }
    if (op.name == "command.select") {
        const command_bar::ListState list =
            field != nullptr ? command_bar::SuggestionListState(*field) : command_bar::ListState{};
        if (!list.visible || index >= list.rows) return "InvalidUIIndex";
    }
    if (op.name == "command.submit" && (field == nullptr || field->text().trimmed().isEmpty()))
        return "EmptyCommand";
    if (op.name == "palette.execute") {
        const QListWidget* list = PaletteList();
        const QLineEdit* query = PaletteQuery();
        if ((list == nullptr || list->count() == 0) &&
            (query == nullptr || query->text().trimmed().isEmpty()))
            return "EmptyCommand";
    }
    if (op.name == "command.history_previous") {
        const int count = static_cast<int>(command_history::CommandHistory().size());
        if (count == 0 || field == nullptr || field->historyIndex >= count - 1) return "HistoryBoundary";
    }
    if (op.name == "command.history_next" && (field == nullptr || field->historyIndex < 0))
        return "HistoryBoundary";
    return std::nullopt;
}

Error SetFrame(const Target& target, const WindowFrame& frame) {
    QWidget& window = *target.window;
    if (window.isFullScreen()) return "WindowGeometryUnavailable";
    const QSizeF minimum =
        target.surface == QIV_SURFACE_WORKSPACE ? mainMinimumContent : popoutMinimumContent;
    const QRectF clamped = ClampedWindowFrame(window, {frame.x, frame.y, frame.width, frame.height}, minimum);
    if (KestoPopout* popout = PopoutForSurface(target.surface))
        popout->takeFrame(clamped);
    else
        window.setGeometry(ContentForFrame(window, clamped));
    return std::nullopt;
}

void ShowAbout() {
    QMainWindow* main = MainWindow();
    if (main == nullptr) return;
    for (QAction* item : main->menuBar()->findChildren<QAction*>())
        if (item->text() == QStringLiteral("About qiv")) {
            item->trigger();
            return;
        }
}

Error CloseAbout() {
    const AboutPanelState& about = AboutPanel();
    if (about.panel == nullptr || !about.panel->isVisible()) return "AboutNotOpen";
    about.panel->hide();
    FocusState& focus = Focus();
    ++focus.programmaticFocusDepth;
    if (QWidget* previous = about.previousWindow; previous != nullptr && previous->isVisible()) {
        ExpectActivation(previous);
        previous->raise();
        previous->activateWindow();
        if (about.previousFocus != nullptr) about.previousFocus->setFocus(Qt::OtherFocusReason);
    }
    --focus.programmaticFocusDepth;
    return std::nullopt;
}

void SendKey(QWidget* receiver, int key) {
    if (receiver == nullptr) return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
}

// Carries the operation out; a failure found on the way answers instead.
Error Perform(const Operation& op, std::string_view text, std::int32_t index, const Target& target) {
    command_bar::KestoCommandField* field = Field();
    const std::string owned{text};
    const std::string_view name = op.name;
    if (name == "command.focus") {
        kesto_focus_command();
    } else if (name == "command.set" || name == "command.clear") {
        kesto_focus_command();
        kesto_set_command_text(name == "command.set" ? owned.c_str() : "");
        // Focusing can make the field, so it is looked up again.
        field = Field();
        if (field != nullptr) {
            field->historyIndex = -1;
            command_bar::SuggestionsUpdate(*field);
        }
    } else if (name == "command.select") {
        command_bar::SelectSuggestion(index);
    } else if (name == "command.complete") {
        if (field == nullptr) return "NoSuggestions";
        if (!command_bar::SuggestionsComplete(*field)) {
            const std::vector<command_bar::SuggestionRow> rows = command_bar::SuggestionRows(field->text());
            if (rows.empty()) return "NoSuggestions";
            const std::string completed = (rows.front().command + QLatin1Char(' ')).toStdString();
            kesto_set_command_text(completed.c_str());
            field->caretToEnd();
        }
    } else if (name == "command.history_previous" || name == "command.history_next") {
        command_bar::CloseSuggestions();
        BrowseHistory(*field, name == "command.history_previous" ? -1 : 1);
    } else if (name == "command.submit") {
        command_bar::Submit(*field);
    } else if (name == "palette.open") {
        kesto_show_palette();
    } else if (name == "palette.close") {
        palette::DismissPalette();
    } else if (name == "palette.query") {
        if (QLineEdit* query = PaletteQuery()) {
            const QString value = QString::fromUtf8(owned.data(), static_cast<qsizetype>(owned.size()));
            query->setText(value);
            // The palette reloads on edits, as when the text was typed.
            emit query->textEdited(value);
        }
    } else if (name == "palette.select") {
        if (QListWidget* list = PaletteList()) {
            list->setCurrentRow(index);
            list->scrollToItem(list->item(index));
        }
    } else if (name == "palette.complete") {
        if (!palette::CompletePalette()) return "NoSuggestions";
    } else if (name == "palette.execute") {
        SendKey(PaletteQuery(), Qt::Key_Return);
    } else if (name == "window.minimize") {
        target.window->showMinimized();
    } else if (name == "window.restore") {
        target.window->showNormal();
        kesto_popout_focus(target.surface);
    } else if (name == "window.zoom") {
        target.window->isMaximized() ? target.window->showNormal() : target.window->showMaximized();
    } else if (name == "window.fullscreen") {
        target.window->isFullScreen() ? target.window->showNormal() : target.window->showFullScreen();
    } else if (name == "window.bring_all_front") {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible()) window->raise();
    } else if (name == "app.about") {
        ShowAbout();
    } else if (name == "app.about_close") {
        if (Error error = CloseAbout()) return error;
    } else if (name == "app.quit") {
        rpcQuitRequested = true;
        nativeUIQuitPending = true;
    }
    return std::nullopt;
}

bool Pends(std::string_view name) {
    return name == "window.minimize" || name == "window.restore" || name == "window.zoom" ||
           name == "window.fullscreen";
}

bool Focuses(std::string_view name) {
    return name == "command.focus" || name == "command.set" || name == "command.clear" ||
           name == "palette.open" || name == "window.focus";
}

// The argument checks that need nothing of the screen but the revision.
Error CheckArguments(const Operation& op, const char* text, std::int32_t index, const char* expected) {
    const bool wantsText = op.text != T::none;
    if ((text != nullptr) != wantsText || (index >= 0) != op.index) return "InvalidUIArguments";
    if (text != nullptr && !ValidUIText({text, ::strnlen(text, maxTextBytes + 1)})) return "InvalidUIText";
    if (op.revision && expected == nullptr) return "UIRevisionRequired";
    if (!op.revision && expected != nullptr) return "UnexpectedUIRevision";
    if (expected == nullptr) return std::nullopt;
    const std::string_view revision{expected, ::strnlen(expected, maxRevisionDigits + 1)};
    if (!ValidRevisionText(revision)) return "InvalidUIRevision";
    if (NativeUIState().value("revision").toString().toStdString() != revision) return "StaleUIRevision";
    return std::nullopt;
}

Error Run(const char* operation, const char* text, std::int32_t index, std::int32_t surface,
          const char* expected) {
    const Operation* op = operation != nullptr
                              ? FindOperation({operation, ::strnlen(operation, maxOperationBytes + 1)})
                              : nullptr;
    if (op == nullptr) return "UnknownUIOperation";
    if (Error error = CheckArguments(*op, text, index, expected)) return error;
    if (op->group == G::state) return std::nullopt;
    if (nativeShuttingDown || MainWindow() == nullptr) return "NativeUIUnavailable";
    if (NativeConfirmationOpen() || QApplication::activeModalWidget() != nullptr || HasSheet(MainWindow()))
        return "NativeDialogOpen";
    if (op->group == G::editor) return EditorOperation(*op, surface);

    Error error;
    const std::optional<Target> target = ResolveTarget(*op, surface, error);
    if (!target) return error;
    const std::string_view argument = text != nullptr ? std::string_view{text} : std::string_view{};
    std::optional<WindowFrame> frame;
    if (op->text == T::frame) {
        frame = ParseWindowFrame(argument);
        if (!frame) return "InvalidWindowFrame";
    }
    if (Error failed = Preconditions(*op, index)) return failed;
    if (frame) {
        if (Error failed = SetFrame(*target, *frame)) return failed;
    }
    if (Focuses(op->name)) kesto_popout_focus(target->surface);
    if (Error failed = Perform(*op, argument, index, *target)) return failed;
    if (Pends(op->name)) nativeUIPendingReply = true;
    kesto_flush();
    return std::nullopt;
}

} // namespace

const Operation* FindOperation(std::string_view name) {
    for (const Operation& op : operations)
        if (op.name == name) return &op;
    return nullptr;
}

bool ValidUIText(std::string_view text) {
    if (text.size() > maxTextBytes || !base::utf8::valid(text)) return false;
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const QChar unit : decoded) {
        const char16_t c = unit.unicode();
        if (c < 32 || (c >= 127 && c <= 159) || c == 0x2028 || c == 0x2029) return false;
    }
    return true;
}

bool ValidRevisionText(std::string_view text) {
    return !text.empty() && text.size() <= maxRevisionDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<WindowFrame> ParseWindowFrame(std::string_view json) {
    QJsonParseError problem;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &problem);
    if (problem.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    if (object.size() != 4) return std::nullopt;
    std::array<double, 4> values{};
    const std::array<const char*, 4> keys{"x", "y", "width", "height"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QJsonValue value = object.value(QLatin1String(keys[i]));
        if (!value.isDouble() || !std::isfinite(value.toDouble())) return std::nullopt;
        values[i] = value.toDouble();
    }
    const WindowFrame frame{values[0], values[1], values[2], values[3]};
    const bool inRange = std::abs(frame.x) <= maxFrameOrigin && std::abs(frame.y) <= maxFrameOrigin &&
                         frame.width >= minFrameWidth && frame.width <= maxFrameSize &&
                         frame.height >= minFrameHeight && frame.height <= maxFrameSize;
    if (!inRange) return std::nullopt;
    return frame;
}

} // namespace kesto::automation

using namespace kesto::automation;

extern "C" const char* kesto_ui_state(void) {
    const QByteArray bytes = QJsonDocument(NativeUIState()).toJson(QJsonDocument::Compact);
    stateText = bytes.isEmpty() ? std::string{"{}"} : bytes.toStdString();
    return stateText.c_str();
}

extern "C" const char* kesto_ui_action(const char* operation, const char* text, int32_t index,
                                       int32_t surface, const char* expectedRevision) {
    nativeUIPendingReply = false;
    return NativeUIReply(Run(operation, text, index, surface, expectedRevision));
}
