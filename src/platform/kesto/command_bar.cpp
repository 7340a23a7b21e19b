// The command field of the header toolbar: declared by the core every frame (kesto_search),
// created once and then only moved; Return, GO or a suggestion sends the text to the core's
// command executor, and the keyboard goes back to the surface that had it.
#include "boundary/action_ranges.hpp"
#include "platform/kesto/command_bar_field.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/command_history.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/focus.hpp"
#include "platform/kesto/inputs.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/palette_window.hpp"
#include "platform/kesto/theme.hpp"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace kesto::command_bar {
namespace {

constexpr std::size_t maxHintBytes = 4096;
// Room kept free at the field's right end for the GO button.
constexpr int goRoom = 36;
constexpr double goWidth = 30;
constexpr double goHeight = 16;
constexpr double goInset = 36;
constexpr int fallbackFieldHeight = 24;
constexpr int textInset = 6;
constexpr double fieldRadius = 5;
constexpr double goRadius = 4;
constexpr int darkFieldAlpha = 14;
constexpr int lightFieldAlpha = 8;
constexpr std::int32_t ticketEntryIndexes[] = {action_range::passiveMiddle.at(4),
                                               action_range::passiveLow.at(13)};

constexpr std::int32_t regularWeight = 0;
constexpr std::int32_t dataFace = 1;

// Main thread only.
std::string commandDraft;
std::string lastReportedDraft;

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

QString CoreHint() {
    const char* hint = qiv_command_hint();
    if (hint == nullptr) return {};
    const std::size_t length = ::strnlen(hint, maxHintBytes + 1);
    if (length > maxHintBytes) return {};
    return QString::fromUtf8(hint, static_cast<qsizetype>(length));
}

void SendToCore(const QString& text) {
    if (NativeConfirmationOpen()) return;
    const QByteArray bytes = Utf8(text);
    qiv_search(bytes.constData(), static_cast<std::uint64_t>(bytes.size()));
}

KestoCommandField* HeaderField() { return FieldOf(CanvasForSurface(QIV_SURFACE_HEADER)); }

QWidget* KeyWindowFor(QWidget* window) {
    if (QMainWindow* main = MainWindow()) return main;
    return window;
}

// Brings a window to the front as the key window, unless it is already.
void MakeKey(QWidget* window) {
    if (window == nullptr || window->isActiveWindow()) return;
    window->raise();
    window->activateWindow();
}

// Gives the first ticket entry input of a popout the keyboard; true when one took it.
bool FocusTicketEntry(std::int32_t surface) {
    CanvasControls* controls = FindControls(surface);
    if (controls == nullptr) return false;
    std::vector<std::int32_t> actions;
    for (const auto& [action, input] : controls->inputs) {
        if (input != nullptr) actions.push_back(action);
    }
    for (const std::int32_t action : actions) {
        if (std::ranges::find(ticketEntryIndexes, LocalIndex(action)) == std::end(ticketEntryIndexes))
            continue;
        if (kesto_input_focus(surface, action, 1) != 0) return true;
    }
    return false;
}

// Fonts follow the user's text scale.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.fontsChanged = [] {
        for (const auto& [surface, canvas] : Canvases()) {
            if (KestoCommandField* field = FieldOf(canvas)) {
                field->setFont(Font(regularWeight, dataFace, 12));
                if (KestoGoButton* go = field->goButton()) go->setFont(Font(regularWeight, dataFace, 10.5));
            }
        }
    }});
    return true;
}();

} // namespace

// ---- The GO button -------------------------------------------------------------------------------

KestoGoButton::KestoGoButton(QWidget* parent) : QPushButton(QStringLiteral("GO"), parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Execute command"));
    setToolTip(PlainToolTip(QStringLiteral("<GO> (Enter)")));
    setFont(Font(regularWeight, dataFace, 10.5));
}

void KestoGoButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const theme::Colours& colours = theme::Current();
    QColor face = isEnabled() ? colours.accent : colours.mutedText;
    face.setAlphaF(isDown() ? 0.35f : 0.2f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(rect()), goRadius, goRadius);
    painter.setPen(isEnabled() ? colours.text : colours.mutedText);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- The field -----------------------------------------------------------------------------------

KestoCommandField::KestoCommandField(KestoCanvas& canvas) : QLineEdit(&canvas), canvas_(canvas) {
    setObjectName(QStringLiteral("qiv.command"));
    setPlaceholderText(QStringLiteral("Symbol or command"));
    setAccessibleName(QStringLiteral("Symbol or command, press Return to execute"));
    setFont(Font(regularWeight, dataFace, 12));
    setFrame(false);
    setTextMargins(textInset, 0, goRoom, 0);
    QPalette clear = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        clear.setColor(group, QPalette::Base, Qt::transparent);
    setPalette(clear);
    setText(QString::fromStdString(commandDraft));
    go_ = new KestoGoButton(&canvas);
    enableGo();
    connect(go_, &QPushButton::clicked, this, [this] { Submit(*this); });
    connect(this, &QLineEdit::textEdited, this, [this] {
        historyIndex = -1;
        enableGo();
        DraftChanged(this);
        SuggestionsUpdate(*this);
    });
    setAccessibleDescription(CoreHint());
    show();
    go_->show();
}

bool KestoCommandField::editing() const { return window()->focusWidget() == this; }

void KestoCommandField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = theme::Dark();
        painter.setBrush(dark ? QColor(255, 255, 255, darkFieldAlpha) : QColor(0, 0, 0, lightFieldAlpha));
        const theme::Colours& colours = theme::Current();
        painter.setPen(QPen(hasFocus() ? colours.accent : colours.separator, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius, fieldRadius);
    }
    QLineEdit::paintEvent(event);
}

bool KestoCommandField::event(QEvent* event) {
    // Tab completes here instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Tab && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            complete();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void KestoCommandField::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Submit(*this);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Down ? 1 : -1;
        const ListState list = SuggestionListState(*this);
        list.visible&& list.rows > 0 ? moveInList(step) : browseHistory(step);
        return;
    }
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void KestoCommandField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) CloseSuggestions();
}

void KestoCommandField::cancel() {
    CloseSuggestions();
    kesto_set_command_text("");
    if (qiv_focused_is_chart() != 0) SendToCore(QStringLiteral("ESC"));
    RestoreCommandTarget();
}

void KestoCommandField::complete() {
    if (SuggestionsComplete(*this)) return;
    const std::vector<SuggestionRow> rows = SuggestionRows(text());
    if (rows.empty()) return;
    setText(rows.front().command + QLatin1Char(' '));
    enableGo();
    DraftChanged(this);
    caretToEnd();
}

void KestoCommandField::moveInList(int step) {
    const ListState list = SuggestionListState(*this);
    if (step > 0) {
        SelectSuggestion(list.selected < 0 ? 0 : std::min(list.selected + 1, list.rows - 1));
    } else {
        SelectSuggestion(list.selected > 0 ? list.selected - 1 : -1);
    }
}

void KestoCommandField::browseHistory(int step) {
    const std::vector<QString> history = command_history::CommandHistory();
    const int count = static_cast<int>(history.size());
    if (step < 0 && count > 0) {
        if (historyIndex == -1) historyDraft = text();
        historyIndex = std::min(count - 1, historyIndex + 1);
        setText(history[static_cast<std::size_t>(historyIndex)]);
    } else if (step > 0 && historyIndex >= 0) {
        --historyIndex;
        if (historyIndex == -1) {
            setText(historyDraft.value_or(QString{}));
        } else if (historyIndex < count) {
            setText(history[static_cast<std::size_t>(historyIndex)]);
        }
    }
    enableGo();
    DraftChanged(this);
    SuggestionsUpdate(*this);
    caretToEnd();
}

KestoCommandField* FieldOf(const KestoCanvas* canvas) {
    if (canvas == nullptr) return nullptr;
    // The field class has no meta-object of its own, so findChild would take any line edit of the
    // canvas (a text input of the settings window) for it.
    for (QObject* child : canvas->children())
        if (auto* field = dynamic_cast<KestoCommandField*>(child)) return field;
    return nullptr;
}

void DraftChanged(KestoCommandField* field) {
    if (field != nullptr) commandDraft = field->text().toStdString();
    if (nativeShuttingDown) return;
    if (commandDraft != lastReportedDraft) {
        lastReportedDraft = commandDraft;
        qiv_command_draft(lastReportedDraft.data(), lastReportedDraft.size());
        // The status strip shows the draft's hint.
        if (KestoCanvas* backdrop = CanvasForSurface(QIV_SURFACE_BACKDROP)) backdrop->setNeedsDisplay();
    }
    if (field != nullptr) field->setAccessibleDescription(CoreHint());
}

void Submit(KestoCommandField& field) {
    QString text = field.text();
    if (const auto selected = SelectedSuggestionCommand(field)) text = *selected;

    CloseSuggestions();
    field.historyIndex = -1;
    field.clear();
    field.enableGo();
    DraftChanged(&field);

    const QWidget* before = ContextWindow();
    const QByteArray bytes = Utf8(text);
    const bool opensTicket =
        qiv_command_opens_ticket(bytes.constData(), static_cast<std::uint64_t>(bytes.size())) != 0;
    RestoreCommandTarget();
    if (!text.trimmed().isEmpty()) SendToCore(text);

    if (QApplication::activeModalWidget() != nullptr) return;
    const std::int32_t active = Focus().activeSurface;
    const bool movedWindow = ContextWindow() != before;
    if (active >= QIV_SURFACE_FIRST_POPOUT && (opensTicket || movedWindow)) {
        kesto_flush();
        if (FocusTicketEntry(Focus().activeSurface)) return;
    }
    const QWidget* keyWindow = QApplication::activeWindow();
    if (QApplication::activeModalWidget() == nullptr && ContextWindow() == before &&
        (keyWindow == nullptr || keyWindow == before)) {
        kesto_focus_command();
    }
}

// ---- Shared operations ---------------------------------------------------------------------------

void RunCommand(std::string_view command) {
    if (NativeConfirmationOpen()) return;
    qiv_search(command.data(), command.size());
}

const std::string& CommandDraft() { return commandDraft; }

QWidget* CommandField() { return HeaderField(); }

bool CommandEditorFocused(const QWidget* view) {
    const KestoCommandField* field = HeaderField();
    if (field == nullptr || view == nullptr || view->window() != field->window()) return false;
    return field->window()->focusWidget() == field;
}

QWidget* ContextWindow() {
    const FocusState& focus = Focus();
    QWidget* main = MainWindow();
    if (focus.activeSurface < QIV_SURFACE_WORKSPACE && main != nullptr) return main;
    if (const KestoCanvas* canvas = CanvasForSurface(focus.activeSurface)) return canvas->window();
    return main;
}

void RestoreCommandTarget() {
    ActivateSurface(Focus().commandSurface);
    MakeKey(ContextWindow());
    if (KestoCanvas* canvas = CanvasForSurface(Focus().activeSurface)) canvas->setFocus(Qt::OtherFocusReason);
}

void ContinueTypedDraft() {
    KestoCommandField* field = HeaderField();
    if (field == nullptr) return;
    field->historyIndex = -1;
    field->caretToEnd();
    SuggestionsUpdate(*field);
}

} // namespace kesto::command_bar

using namespace kesto;
using namespace kesto::command_bar;

extern "C" void kesto_search(int32_t surface, double x, double y, double w, double h) {
    if (surface < 0) return;
    KestoCanvas* canvas = CanvasForSurface(surface);
    if (canvas == nullptr) return;
    KestoCommandField* field = FieldOf(canvas);
    if (field == nullptr) field = new KestoCommandField(*canvas);
    const int intrinsic = field->sizeHint().height();
    const int height = intrinsic > 0 ? intrinsic : fallbackFieldHeight;
    field->setGeometry(CanvasRect(x, y + (h - height) / 2, w, height));
    if (KestoGoButton* go = field->goButton()) {
        go->setGeometry(
            CanvasRect(x + std::max(w - goInset, 0.0), y + (h - goHeight) / 2, goWidth, goHeight));
        go->raise();
    }
    RepositionSuggestions(*field);
}

extern "C" void kesto_set_command_text(const char* text) {
    CloseSuggestions();
    commandDraft = text != nullptr ? std::string{text} : std::string{};
    KestoCommandField* field = HeaderField();
    if (field != nullptr) {
        field->setText(QString::fromStdString(commandDraft));
        field->enableGo();
    }
    DraftChanged(field);
}

extern "C" int32_t kesto_focus_command(void) {
    if (NativeConfirmationOpen()) return 0;
    CloseSuggestions();
    palette::HidePalette();
    FocusState& focus = Focus();
    focus.commandSurface = focus.activeSurface;
    focus.transferringCommandFocus = true;
    KestoCanvas* header = CanvasForSurface(QIV_SURFACE_HEADER);
    if (header != nullptr && FieldOf(header) == nullptr) {
        header->setNeedsDisplay();
        header->render();
    }
    KestoCommandField* field = HeaderField();
    MakeKey(KeyWindowFor(field != nullptr ? field->window() : nullptr));
    if (field == nullptr) return 0;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return 1;
}
