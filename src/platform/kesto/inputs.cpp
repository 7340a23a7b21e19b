#include "platform/kesto/inputs.hpp"
#include "boundary/action_offsets.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/theme.hpp"

#include <QAction>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace kesto {
namespace {

using namespace action_range;

constexpr std::chrono::milliseconds editPause{250};
// Longest text reported, in UTF-16 units.
constexpr qsizetype maxInputUnits = 4096;

// Fixed ids of the input kinds, as local indexes (the layout rename is one exact id).
constexpr std::int32_t tabRenameIndex = action_range::tabRename.first;
constexpr std::int32_t layoutRenameAction = action_range::layoutRename.first;
// Entry fields have no magnifier: amounts, prices and fees, addresses and ids, and a layout's
// name and path; every other field searches or filters.
constexpr std::int32_t plainIndexes[] = {
    passiveLow.at(13),       passiveLow.at(16),       passiveLow.at(17),          passiveLow.at(23),
    passiveMiddle.at(3),     passiveMiddle.at(4),     passiveMiddle.at(5),        passiveMiddle.at(6),
    layoutBrowser.at(193),   layoutBrowser.at(240),   id(CryptoPane::owner),      id(CryptoPane::size),
    id(CryptoPane::price),   id(CryptoPane::trigger), id(CryptoPane::subaccount), id(CryptoPane::fee),
    id(CryptoPane::leverage)};

// The field face: a rounded rectangle of this fill (white in the dark theme, black in the light
// one) with a 1 pt separator stroke; text sits 8 pt inside a field without buttons.
constexpr int darkFieldAlpha = 14;
constexpr int lightFieldAlpha = 8;
constexpr double fieldRadius = 4;
constexpr int plainTextInset = 8;
// QLineEdit keeps this much space beside its text by itself.
constexpr int lineEditOwnMargin = 2;
constexpr int iconSize = 16;

constexpr std::int32_t regularWeight = 0;
constexpr std::int32_t interfaceFace = 0;
constexpr std::int32_t dataFace = 1;

// Process-wide: set while kesto_commit_inputs runs, so a frame it starts cannot commit again.
bool committing = false;

QFont FontFor(InputKind kind) {
    switch (kind) {
    case InputKind::tabRename:
        return Font(regularWeight, interfaceFace, 11);
    case InputKind::layoutRename:
        return Font(regularWeight, interfaceFace, 12.5);
    case InputKind::plain:
    case InputKind::search:
        return Font(regularWeight, dataFace, 12);
    }
    return Font(regularWeight, dataFace, 12);
}

QPixmap IconCanvas() {
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(iconSize, iconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QIcon MagnifierIcon(const QColor& colour) {
    QPixmap pixmap = IconCanvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.4, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QRectF(3, 3, 7.5, 7.5));
    painter.drawLine(QPointF(9.6, 9.6), QPointF(13, 13));
    return QIcon(pixmap);
}

QIcon ClearIcon(const QColor& disc, const QColor& cross) {
    QPixmap pixmap = IconCanvas();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    painter.setPen(QPen(cross, 1.3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.8, 5.8), QPointF(10.2, 10.2));
    painter.drawLine(QPointF(10.2, 5.8), QPointF(5.8, 10.2));
    return QIcon(pixmap);
}

bool Hidden(const KestoInput& input) { return input.isHidden() || !input.window()->isVisible(); }

// Every input of every current canvas, in ascending SurfaceId order. Held weakly: flushing an
// edit runs a frame, which may take a canvas away.
std::vector<QPointer<KestoInput>> AllInputs() {
    std::vector<QPointer<KestoInput>> inputs;
    for (CanvasControls* controls : ControlsInSurfaceOrder()) {
        for (auto& [action, input] : controls->inputs) {
            if (input) inputs.push_back(input);
        }
    }
    return inputs;
}

} // namespace

InputKind InputKindFor(std::int32_t surface, std::int32_t action) {
    const std::int32_t local = LocalIndex(action);
    if (local == tabRenameIndex) return InputKind::tabRename;
    if (surface == QIV_SURFACE_SIDEBAR && action == layoutRenameAction) return InputKind::layoutRename;
    if (std::ranges::find(plainIndexes, local) != std::end(plainIndexes)) return InputKind::plain;
    return InputKind::search;
}

KestoInput::KestoInput(std::int32_t action, std::int32_t surfaceId, QWidget* parent)
    : QLineEdit(parent), actionID(action), kind(InputKindFor(surfaceId, action)) {
    surface = surfaceId;
    setObjectName(QStringLiteral("qiv.input.%1").arg(action));
    setFrame(false);
    if (kind == InputKind::search) {
        setTextMargins(lineEditOwnMargin, 0, lineEditOwnMargin, 0);
        addAction(QIcon(), QLineEdit::LeadingPosition);
        setClearButtonEnabled(true);
    } else {
        setTextMargins(plainTextInset - lineEditOwnMargin, 0, plainTextInset - lineEditOwnMargin, 0);
    }
    debounce_.setSingleShot(true);
    debounce_.setTimerType(Qt::PreciseTimer);
    debounce_.setInterval(editPause);
    connect(&debounce_, &QTimer::timeout, this, [this] { flushEdit(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
    // The face is painted underneath; the line edit draws only text, caret and selection. Every
    // other colour comes from the application palette, which carries the theme.
    QPalette clear;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        clear.setColor(group, QPalette::Base, Qt::transparent);
    }
    setPalette(clear);
    refreshLook();
}

void KestoInput::refreshLook() {
    if (const QFont font = FontFor(kind); this->font() != font) setFont(font);
    const bool dark = theme::Dark();
    if (kind != InputKind::search || iconsDark_ == dark) return;
    iconsDark_ = dark;
    const theme::Colours& colours = theme::Current();
    const QList<QAction*> own = actions();
    if (!own.isEmpty()) own.front()->setIcon(MagnifierIcon(colours.mutedText));
    // The clear button's own icon is drawn for light backgrounds.
    if (auto* clear = findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setIcon(ClearIcon(colours.mutedText, colours.panel));
    }
}

void KestoInput::declare(const char* text, const char* placeholder) {
    refreshLook();

    const QString hint = FromUtf8(placeholder ? placeholder : "");
    if (hint != placeholderText()) setPlaceholderText(hint);
    const std::string label = kind == InputKind::layoutRename ? std::string{"Layout name"}
                              : !hint.isEmpty()               ? ToUtf8(hint)
                                                              : std::string{"Search"};
    if (label != label_) {
        label_ = label;
        setAccessibleName(FromUtf8(label_));
    }

    // The field follows the model except while the user types or an edit waits to be reported.
    std::string model = text ? text : "";
    const bool typing = editing_;
    const bool waiting = model == modelValue_ && pending_;
    if (!typing && !waiting) {
        const QString modelText = FromUtf8(model);
        if (this->text() != modelText) {
            cancelPending();
            setText(modelText);
        }
    }
    modelValue_ = std::move(model);
}

void KestoInput::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const theme::Colours& colours = theme::Current();
        const bool dark = theme::Dark();
        QColor fill = dark ? QColor(255, 255, 255, darkFieldAlpha) : QColor(0, 0, 0, lightFieldAlpha);
        painter.setBrush(fill);
        painter.setPen(QPen(hasFocus() ? colours.accent : colours.separator, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius, fieldRadius);
    }
    QLineEdit::paintEvent(event);
}

void KestoInput::edited(const QString& text) {
    cancelPending();
    if (text.size() > maxInputUnits) {
        // Never keep half of a surrogate pair.
        const qsizetype keep =
            text.at(maxInputUnits - 1).isHighSurrogate() ? maxInputUnits - 1 : maxInputUnits;
        setText(text.left(keep));
    }
    pending_ = true;
    debounce_.start();
}

void KestoInput::cancelPending() {
    pending_ = false;
    debounce_.stop();
}

void KestoInput::flushEdit() {
    const bool wasPending = pending_;
    QPointer<KestoInput> self(this);
    DrawNow(*this);
    if (!self) return;
    // The frame declared a new model text and dropped the edit with it.
    if (wasPending && !pending_) return;
    cancelPending();
    notifyEdit();
}

void KestoInput::notifyEdit() {
    if (nativeShuttingDown || Hidden(*this) || CanvasForSurface(surface) != canvas) return;
    const QByteArray utf8 = text().toUtf8();
    qiv_input(actionID, utf8.constData(), static_cast<std::uint64_t>(utf8.size()));
}

void KestoInput::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (editing_) return; // focus came back with the window or after a popup
    editing_ = true;
    if (kind != InputKind::layoutRename) ActivateSurface(surface);
}

void KestoInput::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a popup took focus for a while; the editing goes on when it comes back.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    endEditing();
}

void KestoInput::endEditing() {
    if (!editing_) return;
    editing_ = false;
    if (!inlineRename()) {
        if (pending_) flushEdit();
        return;
    }
    if (suppressEnd_ || ending_ || nativeShuttingDown || Hidden(*this)) {
        cancelPending();
        return;
    }
    QPointer<KestoInput> self(this);
    ending_ = true;
    cancelPending();
    notifyEdit();
    if (self) qiv_input_end(actionID, 0);
    if (self) ending_ = false;
}

void KestoInput::resignEditing() {
    FocusCanvas(*this);
    if (hasFocus()) clearFocus();
    // Focus had already left with the window, so no focus event will end the editing.
    endEditing();
}

void KestoInput::submit() {
    const std::int32_t capturedSurface = surface;
    const QWidget* capturedWindow = window();
    QPointer<KestoInput> self(this);
    flushEdit();
    if (!self || nativeShuttingDown || Hidden(*this)) return;
    if (window() != capturedWindow || surface != capturedSurface) return;
    const bool saved = suppressEnd_;
    suppressEnd_ = inlineRename();
    if (inlineRename()) resignEditing();
    if (self) qiv_input_submit(actionID);
    if (self) suppressEnd_ = saved;
}

void KestoInput::cancel() {
    // The unreported tail of the edit is dropped.
    cancelPending();
    QPointer<KestoInput> self(this);
    const bool saved = suppressEnd_;
    suppressEnd_ = inlineRename();
    if (inlineRename() && !nativeShuttingDown) qiv_input_end(actionID, 1);
    if (!self) return;
    resignEditing();
    if (self) suppressEnd_ = saved;
}

void KestoInput::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        submit();
        return;
    case Qt::Key_Escape:
        event->accept();
        cancel();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void KestoInput::setVisible(bool visible) {
    if (!visible && !isHidden()) {
        ++focusGeneration_;
        if (!inlineRename()) cancelPending();
        // An inline rename reports its end while it is still shown.
        if (editing_) resignEditing();
        cancelPending();
    }
    QLineEdit::setVisible(visible);
}

} // namespace kesto

// ---- The C interface ---------------------------------------------------------------------------

using namespace kesto;

extern "C" void kesto_input(std::int32_t surface, std::int32_t action, const char* text,
                            const char* placeholder, double x, double y, double w, double h) {
    if (surface < 0 || !(w > 0) || !(h > 0)) return;
    CanvasControls* controls = ControlsForSurface(surface);
    if (!controls) return;
    QPointer<KestoInput>& slot = controls->inputs[action];
    if (!slot) {
        slot = new KestoInput(action, surface, controls->widget);
        slot->canvas = controls->canvas;
    }
    KestoInput& input = *slot;
    input.declare(text, placeholder);
    const int intrinsic = input.sizeHint().height();
    double height = intrinsic > 0 ? intrinsic : h;
    if (input.kind == InputKind::layoutRename) height = std::min(height, h);
    input.setGeometry(CanvasRect(x, y + (h - height) / 2, w, height));
    input.setVisible(true);
    input.setAlpha(DrawOpacity());
    controls->seenInputs.insert(action);
}

extern "C" std::int32_t kesto_input_focus(std::int32_t surface, std::int32_t action, std::int32_t selectAll) {
    if (surface < 0 || nativeShuttingDown) return 0;
    CanvasControls* controls = FindControls(surface);
    if (!controls) return 0;
    auto found = controls->inputs.find(action);
    if (found == controls->inputs.end() || !found->second || Hidden(*found->second)) return 0;
    KestoInput* input = found->second;
    const std::uint64_t generation = input->nextFocusGeneration();
    // Focus is given from the event loop, once the frame that asked for it is over. On X11 the
    // window may take focus later still; the window remembers its focus widget until then.
    QTimer::singleShot(0, input, [input, generation, surface, action, selectAll] {
        if (nativeShuttingDown || Hidden(*input) || input->focusGeneration() != generation) return;
        CanvasControls* current = FindControls(surface);
        if (!current) return;
        auto still = current->inputs.find(action);
        if (still == current->inputs.end() || still->second != input) return;
        input->setFocus(Qt::OtherFocusReason);
        if (selectAll != 0) input->selectAll();
    });
    return 1;
}

extern "C" void kesto_commit_inputs(void) {
    if (committing || nativeShuttingDown) return;
    committing = true;
    for (const QPointer<KestoInput>& input : AllInputs()) {
        if (input && input->pending() && !Hidden(*input)) input->flushEdit();
    }
    committing = false;
}

extern "C" void kesto_end_input_editing(void) {
    if (nativeShuttingDown) return;
    for (const QPointer<KestoInput>& input : AllInputs()) {
        if (input && !input->pending() && !input->inlineRename() && input->editing()) input->resignEditing();
    }
}
