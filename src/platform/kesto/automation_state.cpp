// The native UI state: what the agent sees of the native interface, and its revision.
#include "platform/kesto/automation.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/command_bar.hpp"
#include "platform/kesto/command_bar_field.hpp"
#include "platform/kesto/command_history.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/inputs.hpp"
#include "platform/kesto/menu.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/kesto/popout_geometry.hpp"
#include "platform/kesto/popouts.hpp"

#include <QApplication>
#include <QJsonArray>
#include <QJsonValue>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <string>

namespace kesto::automation {

bool nativeUIQuitPending = false;

namespace {

QJsonObject nativeUILastContent;
std::uint64_t nativeUIRevision = 0;

struct EditorIdentity {
    QPointer<QLineEdit> field;
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
    std::uint64_t owner = 0;
    std::uint64_t generation = 0;
    bool operator==(const EditorIdentity& other) const {
        return field == other.field && text == other.text && selectionStart == other.selectionStart &&
               selectionLength == other.selectionLength && owner == other.owner &&
               generation == other.generation;
    }
};
struct EditorRevision {
    std::optional<EditorIdentity> previousIdentity;
    std::uint64_t revision = 0;
};
EditorRevision ownedEditor;

QString DecimalText(std::uint64_t value) { return QString::number(value); }

QJsonObject SuggestionJson(const command_bar::SuggestionRow& row) {
    QJsonObject object{{"label", row.label}, {"command", row.command}, {"detail", row.detail}};
    if (row.key) object.insert("key", *row.key);
    if (row.name) object.insert("name", *row.name);
    if (row.assetClass) object.insert("asset_class", *row.assetClass);
    return object;
}

QJsonObject PaletteJson(const palette::PaletteRow& row) {
    QJsonObject object{{"label", row.label},
                       {"command", row.command},
                       {"target_id", DecimalText(row.targetId)},
                       {"detail", row.detail},
                       {"recent", row.recent}};
    if (row.kind) object.insert("kind", *row.kind);
    if (row.hotkey) object.insert("hotkey", *row.hotkey);
    return object;
}

// The key window carries a window-modal dialog, the stand-in for an attached sheet.
bool HasSheet(const QWidget* window) {
    if (window == nullptr) return false;
    for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal) return true;
    return false;
}

bool SelectionWithin(const QLineEdit& field) {
    const qsizetype length = field.text().size();
    const int start = field.hasSelectedText() ? field.selectionStart() : field.cursorPosition();
    return start >= 0 && start + field.selectionLength() <= length;
}

struct FoundEditor {
    QLineEdit* field = nullptr;
    const char* kind = "";
    std::int32_t surface = 0;
    std::optional<std::int32_t> action;
    std::uint64_t owner = 0;
};

std::optional<FoundEditor> FindEditor(QWidget* keyWindow, QLineEdit* focused) {
    const FocusState& focus = Focus();
    if (QWidget* command = command_bar::CommandField();
        command != nullptr && command == focused && command->window() == keyWindow)
        return FoundEditor{focused, "command", focus.commandSurface, std::nullopt,
                           qiv_ui_owner(focus.commandSurface)};
    if (palette::PaletteVisible() && palette::PaletteWindow() == keyWindow) {
        if (auto* query = keyWindow->findChild<QLineEdit*>(); query == focused)
            return FoundEditor{focused, "palette", focus.commandSurface, std::nullopt,
                               qiv_ui_owner(focus.commandSurface)};
    }
    for (CanvasControls* controls : ControlsInSurfaceOrder()) {
        if (controls->widget == nullptr || controls->widget->window() != keyWindow) continue;
        for (const auto& [action, input] : controls->inputs) {
            if (input == nullptr || input != focused || !NativeControlVisible(input)) continue;
            const bool global = action < firstPaneActionId || PaneOfAction(action) == 0;
            const std::uint64_t owner = global ? 0 : PaneOfAction(action);
            if (!global && owner != qiv_ui_owner(controls->surface)) continue;
            return FoundEditor{focused, "input", controls->surface, action, owner};
        }
    }
    return std::nullopt;
}

QJsonObject CommandState() {
    auto* field = dynamic_cast<command_bar::KestoCommandField*>(command_bar::CommandField());
    const QString draft =
        field != nullptr ? field->text() : QString::fromStdString(command_bar::CommandDraft());
    const bool focused = field != nullptr && field->window()->isActiveWindow() && field->hasFocus();
    QJsonArray history;
    for (const QString& entry : command_history::CommandHistory()) history.append(entry);

    QJsonArray shown;
    QJsonArray completions;
    int selected = -1;
    bool listVisible = false;
    if (!draft.isEmpty()) {
        const std::vector<command_bar::SuggestionRow> rows = command_bar::SuggestionRows(draft);
        for (const command_bar::SuggestionRow& row : rows) completions.append(SuggestionJson(row));
        if (field != nullptr) {
            const command_bar::ListState list = command_bar::SuggestionListState(*field);
            listVisible = list.visible;
            if (list.visible) {
                selected = list.selected;
                for (const command_bar::SuggestionRow& row : rows)
                    if (row.listed() && shown.size() < list.rows) shown.append(SuggestionJson(row));
            }
        }
    }
    return {{"draft", draft},
            {"focused", focused ? 1 : 0},
            {"selection_start",
             focused ? (field->hasSelectedText() ? field->selectionStart() : field->cursorPosition()) : -1},
            {"selection_length", focused ? field->selectionLength() : 0},
            {"history", history},
            {"history_index", field != nullptr ? field->historyIndex : -1},
            {"suggestions_visible", listVisible},
            {"suggestions", shown},
            {"selected_index", listVisible ? selected : -1},
            {"completions", completions}};
}

QJsonObject PaletteState() {
    QWidget* window = palette::PaletteWindow();
    const bool visible = palette::PaletteVisible();
    auto* query = window != nullptr ? window->findChild<QLineEdit*>() : nullptr;
    auto* list = window != nullptr ? window->findChild<QListWidget*>() : nullptr;
    const QString text = query != nullptr ? query->text() : QString{};
    // The rows shown, not a new list: building one would replace the core's palette session and
    // make the shown rows' target ids stale.
    const std::vector<palette::PaletteRow> rows =
        visible ? palette::ShownPaletteRows() : std::vector<palette::PaletteRow>{};
    const int total = visible && list != nullptr ? std::min(list->count(), static_cast<int>(rows.size())) : 0;
    const int selected = visible && list != nullptr && list->currentRow() < total ? list->currentRow() : -1;
    const int offset = selected >= 0 ? selected / paletteDisplayRows * paletteDisplayRows : 0;
    const int page = std::max(0, std::min(paletteDisplayRows, total - offset));
    QJsonArray results;
    for (int row = offset; row < offset + page; ++row)
        results.append(PaletteJson(rows[static_cast<std::size_t>(row)]));
    return {{"visible", visible},
            {"focused", visible && window->isActiveWindow() && query != nullptr && query->hasFocus() ? 1 : 0},
            {"query", text},
            {"results", results},
            {"total", total},
            {"offset", offset},
            {"next_offset", offset + page < total ? QJsonValue(offset + page) : QJsonValue(QJsonValue::Null)},
            {"selected_index", selected},
            {"selected_global_index", selected}};
}

QJsonValue CaptureState() {
    const std::int32_t action = kesto_shortcut_capture_action();
    if (action == 0) return QJsonValue::Null;
    // The recording belongs to the button of that id; it ends when the button goes away, so the
    // button's canvas is the capture's surface and the generation is still the one it began in.
    std::int32_t surface = 0;
    for (CanvasControls* controls : ControlsInSurfaceOrder())
        if (VisibleControl(controls->surface, action) != nullptr) {
            surface = controls->surface;
            break;
        }
    const std::uint64_t owner = action >= firstPaneActionId ? PaneOfAction(action) : qiv_ui_owner(surface);
    return QJsonObject{{"action", action},
                       {"surface", surface},
                       {"owner_pane_id", static_cast<qint64>(owner)},
                       {"workspace_generation", DecimalText(qiv_workspace_generation())}};
}

QJsonObject WindowEntry(std::int32_t surface, const QWidget& window) {
    const QRectF frame = CurrentWindowFrame(window);
    const WindowGeometry geometry = CurrentWindowGeometry(window);
    return {{"surface", surface},
            {"pane_id", static_cast<qint64>(qiv_ui_owner(surface))},
            {"title", window.windowTitle()},
            {"visible", window.isVisible()},
            {"key", window.isActiveWindow()},
            {"minimized", window.isMinimized()},
            {"zoomed", window.isMaximized()},
            {"fullscreen", window.isFullScreen() ? 1 : 0},
            {"x", frame.x()},
            {"y", frame.y()},
            {"width", geometry.w},
            {"height", geometry.h}};
}

QJsonArray WindowsState() {
    QJsonArray windows;
    if (QMainWindow* main = MainWindow();
        main != nullptr && CanvasForSurface(QIV_SURFACE_WORKSPACE) != nullptr)
        windows.append(WindowEntry(QIV_SURFACE_WORKSPACE, *main));
    for (const auto& [surface, popout] : PopoutRegistry())
        if (popout != nullptr) windows.append(WindowEntry(surface, *popout));
    return windows;
}

QJsonObject AboutState() {
    const QWidget* panel = AboutPanel().panel;
    const bool visible = panel != nullptr && panel->isVisible();
    return {{"visible", visible},
            {"key", visible && panel->isActiveWindow()},
            {"title", panel != nullptr ? panel->windowTitle() : QString{}}};
}

bool ModalOpen() { return NativeConfirmationOpen() || QApplication::activeModalWidget() != nullptr; }

} // namespace

std::optional<QJsonObject> OwnedEditorState(QLineEdit** editor) {
    if (editor != nullptr) *editor = nullptr;
    QWidget* keyWindow = QApplication::activeWindow();
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    std::optional<FoundEditor> found;
    if (!nativeShuttingDown && !ModalOpen() && keyWindow != nullptr && keyWindow->isVisible() &&
        !HasSheet(keyWindow) && focused != nullptr && focused->echoMode() == QLineEdit::Normal &&
        SelectionWithin(*focused))
        found = FindEditor(keyWindow, focused);
    if (!found) {
        ownedEditor.previousIdentity.reset();
        return std::nullopt;
    }
    QLineEdit& field = *found->field;
    const int start = field.hasSelectedText() ? field.selectionStart() : field.cursorPosition();
    const EditorIdentity identity{
        &field, field.text(), start, field.selectionLength(), found->owner, qiv_workspace_generation()};
    if (ownedEditor.previousIdentity != identity) {
        ownedEditor.previousIdentity = identity;
        ownedEditor.revision = NextRevision(ownedEditor.revision);
    }
    if (editor != nullptr) *editor = &field;
    const QByteArray utf8 = field.text().toUtf8();
    return QJsonObject{
        {"kind", found->kind},
        {"surface", found->surface},
        {"action", found->action ? QJsonValue(*found->action) : QJsonValue(QJsonValue::Null)},
        {"owner_pane_id", static_cast<qint64>(found->owner)},
        {"content_revision", DecimalText(ownedEditor.revision)},
        {"text", utf8.size() > static_cast<qsizetype>(maxTextBytes) ? QJsonValue(QJsonValue::Null)
                                                                    : QJsonValue(field.text())},
        {"text_length", static_cast<qint64>(field.text().size())},
        {"selection_start", start},
        {"selection_length", field.selectionLength()},
        {"selection_units", "utf16"},
        {"editable", !field.isReadOnly()},
    };
}

QJsonObject NativeUIState() {
    const FocusState& focus = Focus();
    const std::optional<QJsonObject> editor = OwnedEditorState();
    QJsonObject content{{"workspace_generation", DecimalText(qiv_workspace_generation())},
                        {"active_surface", focus.activeSurface},
                        {"command_surface", focus.commandSurface},
                        {"owner_pane_id", static_cast<qint64>(qiv_ui_owner(focus.commandSurface))},
                        {"editor", editor ? QJsonValue(*editor) : QJsonValue(QJsonValue::Null)},
                        {"command", CommandState()},
                        {"palette", PaletteState()},
                        {"shortcut_capture", CaptureState()},
                        {"windows", WindowsState()},
                        {"about", AboutState()},
                        {"modal", ModalOpen() || HasSheet(MainWindow()) ? 1 : 0},
                        {"quit_pending", nativeUIQuitPending}};
    if (content != nativeUILastContent) {
        nativeUILastContent = content;
        nativeUIRevision = NextRevision(nativeUIRevision);
    }
    content.insert("revision", DecimalText(nativeUIRevision));
    return content;
}

} // namespace kesto::automation
