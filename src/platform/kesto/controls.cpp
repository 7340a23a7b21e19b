#include "platform/kesto/controls.hpp"

#include "base/utf8.hpp"
#include "json/value.hpp"
#include "platform/kesto.h"
#include "platform/kesto/controls_hover.hpp"
#include "platform/kesto/controls_tables.hpp"
#include "platform/kesto/theme.hpp"
#include "platform/qiv.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace kesto {
namespace {

// ControlFlags of kesto_control.
constexpr std::uint32_t flagOn = 1u << 0;
constexpr std::uint32_t flagTwoState = 1u << 1;

// Option lists of kesto_choice.
constexpr std::size_t maxOptionsBytes = 65536;
constexpr std::size_t maxOptions = 1024;
constexpr std::size_t maxOptionUnits = 128;
constexpr double choiceFontSize = 11;
// The chart range choice whose first item is a header that cannot be chosen.
constexpr std::int32_t rangeChoiceWithHeader = 1999;

// Sidebar rows that rename on a double-click: security rows' name ids (-1, -4, -7, ...) and the
// saved-layout rows.
constexpr std::int32_t firstLayoutRow = 12500;
constexpr std::int32_t lastLayoutRow = 12599;
constexpr std::int32_t renameRequest = -1;

// The sidebar row hover fill: white in the dark theme, black in the light one, at this alpha
// times the animated opacity times the boost.
constexpr double darkHoverAlpha = 18.0 / 255;
constexpr double lightHoverAlpha = 14.0 / 255;
constexpr double hoverBoost = 1.6;
constexpr double hoverRadius = 6;
constexpr double minimumHoverOpacity = 0.01;
constexpr double focusRingRadius = 7;

double Clamped(double value) { return std::max(value, 0.0); }

// UTF-16 code units of well-formed UTF-8: one per character, two for those beyond U+FFFF.
std::size_t Utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if ((byte & 0xF8) == 0xF0) ++units;
    }
    return units;
}

// The option titles of a choice, or none when the text breaks a rule.
std::optional<std::vector<std::string>> ParseOptions(std::string_view text) {
    const json::Result<json::Value> parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    const json::Array* array = parsed->asArray();
    if (!array || array->empty() || array->size() > maxOptions) return std::nullopt;
    std::vector<std::string> titles;
    titles.reserve(array->size());
    for (const json::Value& item : *array) {
        const std::string* title = item.asString();
        if (!title) return std::nullopt;
        const std::size_t units = Utf16Units(*title);
        if (units == 0 || units > maxOptionUnits) return std::nullopt;
        titles.push_back(*title);
    }
    return titles;
}

std::string LabelText(const char* label) {
    if (!label) return {};
    std::string text{label};
    return base::utf8::valid(text) ? text : std::string{};
}

bool WindowStill(const QWidget& view, const QWidget* window) {
    return view.window() == window && window->isVisible();
}

KestoButton* DeclareButton(std::int32_t surface, std::int32_t action, const char* label,
                           std::uint32_t flags, QRect frame) {
    CanvasControls* controls = ControlsForSurface(surface);
    if (!controls) return nullptr;
    QPointer<KestoButton>& slot = controls->controls[action];
    if (!slot) {
        slot = new KestoButton(action, controls->widget);
        slot->surface = surface;
        slot->canvas = controls->canvas;
    }
    KestoButton& button = *slot;
    button.setGeometry(frame);
    button.setVisible(true);
    button.forwardsDrag = false;
    button.surface = surface;
    button.setAlpha(DrawOpacity());
    button.setLabel(LabelText(label));
    const bool twoState = (flags & flagTwoState) != 0 || InTwoStateList(surface, action, button.label());
    button.setCheckable(twoState);
    button.setChecked(twoState && (flags & flagOn) != 0);
    controls->seen.insert(action);
    return &button;
}

} // namespace

// ---- Buttons ---------------------------------------------------------------------------------

KestoButton::KestoButton(std::int32_t action, QWidget* parent) : QAbstractButton(parent), actionID(action) {
    fadesWithEffect_ = false;
    // A click must not take keyboard focus from the canvas or end text editing; keyboard users
    // still reach the button with Tab.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // Moves over the button reach the core as hover, as they would over the bare canvas.
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this] { activate(); });
    // The core draws the pressed face, so it must see every change of the pressed state at once.
    connect(this, &QAbstractButton::pressed, this, [this] { DrawNow(*this); });
    connect(this, &QAbstractButton::released, this, [this] { DrawNow(*this); });
}

KestoButton::~KestoButton() {
    ForgetSidebarRowHover(*this);
    if (tab_.active) qApp->removeEventFilter(this);
}

void KestoButton::setLabel(std::string label) {
    if (label == label_) return;
    label_ = std::move(label);
    setAccessibleName(FromUtf8(label_));
}

void KestoButton::setVisible(bool visible) {
    if (!visible && !isHidden()) {
        hovered = false;
        hoverOpacity = 0;
        hoverVelocity = 0;
        ForgetSidebarRowHover(*this);
        if (tab_.active) {
            tab_.active = false;
            qApp->removeEventFilter(this);
        }
        setDown(false);
        trackingGeneration_ = 0;
    }
    QAbstractButton::setVisible(visible);
}

void KestoButton::paintEvent(QPaintEvent*) {
    const bool highlight = surface == surface::sidebar && hoverOpacity > minimumHoverOpacity && !isChecked();
    if (!highlight && !hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(std::clamp(alpha(), 0.0, 1.0));
    const bool dark = theme::Dark();
    if (highlight) {
        QColor fill = dark ? QColor(Qt::white) : QColor(Qt::black);
        fill.setAlphaF(static_cast<float>(
            std::min(1.0, (dark ? darkHoverAlpha : lightHoverAlpha) * hoverOpacity * hoverBoost)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), hoverRadius, hoverRadius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(theme::Current().accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), focusRingRadius, focusRingRadius);
    }
}

QPointF KestoButton::canvasPoint(QPointF globalPosition) const {
    const QWidget* canvasWidget = CanvasWidget(surface);
    return canvasWidget ? canvasWidget->mapFromGlobal(globalPosition) : mapToParent(mapFromGlobal(globalPosition));
}

void KestoButton::forwardHover(QPointF globalPosition) {
    if (nativeShuttingDown || isHidden() || !window()->isVisible()) return;
    if (surface != surface::header && !PressActivatesSurface(surface)) return;
    QWidget* canvasWidget = CanvasWidget(surface);
    if (!canvasWidget || CanvasForSurface(surface) != canvas) return;
    const QPointF point = canvasWidget->mapFromGlobal(globalPosition);
    const PointerKind kind = QRectF(canvasWidget->rect()).contains(point) ? PointerKind::move : PointerKind::leave;
    qiv_pointer(surface, static_cast<std::int32_t>(kind), point.x(), point.y(), 0, 0);
    kesto_redraw();
}

void KestoButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // Hover is tracked in the active window only.
    if (!isActiveWindow()) return;
    hovered = true;
    AnimateSidebarRowHover(*this);
    update();
    forwardHover(event->globalPosition());
}

void KestoButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (!hovered) return;
    hovered = false;
    AnimateSidebarRowHover(*this);
    update();
    forwardHover(QCursor::pos());
}

bool KestoButton::sidebarRowDoubleClick() const {
    if (surface != surface::sidebar) return false;
    // -1, -4, -7, ...: one less than a multiple of 3.
    const bool securityName = actionID < 0 && actionID % 3 == -1;
    return securityName || (actionID >= firstLayoutRow && actionID <= lastLayoutRow);
}

void KestoButton::mousePressEvent(QMouseEvent* event) {
    forwardHover(event->globalPosition());
    // Other buttons end here rather than reaching the canvas below; context menus open from
    // contextMenuEvent.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (forwardsDrag) {
        beginTabGesture(*event);
        return;
    }
    trackingGeneration_ = qiv_workspace_generation();
    trackingTooltip_ = tooltip();
    QAbstractButton::mousePressEvent(event);
}

void KestoButton::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && sidebarRowDoubleClick()) {
        forwardHover(event->globalPosition());
        if (!nativeShuttingDown && NativeControlVisible(this)) qiv_sidebar_context(actionID, renameRequest);
        event->accept();
        return;
    }
    // Any other second click is a click of its own.
    mousePressEvent(event);
}

void KestoButton::mouseMoveEvent(QMouseEvent* event) {
    if (tab_.active) {
        dragTab(*event);
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (isActiveWindow()) forwardHover(event->globalPosition());
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
    // The button tracks its own presses; none of their moves reach the canvas below.
    event->accept();
}

void KestoButton::mouseReleaseEvent(QMouseEvent* event) {
    if (tab_.active) {
        if (event->button() == Qt::LeftButton) endTabGesture(*event);
        return;
    }
    QPointer<KestoButton> self(this);
    // Emits clicked, and so activates, when the release completes a click.
    QAbstractButton::mouseReleaseEvent(event);
    if (!self) return;
    event->accept();
    trackingGeneration_ = 0;
    trackingTooltip_.clear();
}

void KestoButton::contextMenuEvent(QContextMenuEvent* event) {
    // Context menus attach to buttons; until one is attached the click ends here instead of
    // opening the canvas's own menu under the button.
    event->accept();
}

void KestoButton::activate() {
    const std::uint64_t generation = trackingGeneration_ != 0 ? trackingGeneration_ : qiv_workspace_generation();
    if (generation != qiv_workspace_generation()) return;
    if (trackingGeneration_ != 0 && trackingTooltip_ != tooltip()) return;

    const std::int32_t action = actionID;
    const std::int32_t capturedSurface = surface;
    const QWidget* capturedWindow = window();
    const std::string capturedLabel = label_;
    const std::string capturedTooltip = tooltip();
    QPointer<KestoButton> self(this);

    // The core must see pending text and draw this state before the action runs; the frame may
    // hide, move or relabel this very button.
    kesto_commit_inputs();
    if (!self) return;
    DrawNow(*this);
    if (!self || nativeShuttingDown || qiv_workspace_generation() != generation) return;
    if (!NativeControlVisible(this) || !WindowStill(*this, capturedWindow)) return;
    if (actionID != action || surface != capturedSurface || label_ != capturedLabel || tooltip() != capturedTooltip) {
        return;
    }
    if (PressActivatesSurface(surface)) ActivateSurface(surface);
    qiv_action(actionID);
}

// ---- Tab gestures: presses and drags of tabs go to the core's workspace pointer controller ----

void KestoButton::beginTabGesture(const QMouseEvent& event) {
    if (nativeShuttingDown) return;
    ActivateSurface(surface);
    FocusCanvas(*this);
    const QPointF point = canvasPoint(event.globalPosition());
    qiv_pointer(surface, static_cast<std::int32_t>(PointerKind::press), point.x(), point.y(), 0, 0);
    tab_ = {.active = true, .cancelled = false, .generation = qiv_workspace_generation(), .previous = point};
    // Escape cancels the drag wherever keyboard focus is.
    qApp->installEventFilter(this);
}

bool KestoButton::tabGestureCurrent() {
    if (tab_.cancelled || nativeShuttingDown) return false;
    if (qiv_workspace_generation() != tab_.generation) cancelTabGesture();
    return !tab_.cancelled;
}

void KestoButton::cancelTabGesture() {
    if (tab_.cancelled) return;
    tab_.cancelled = true;
    if (!nativeShuttingDown) qiv_cancel_workspace_drag();
}

void KestoButton::dragTab(const QMouseEvent& event) {
    if (!tabGestureCurrent()) return;
    const QPointF point = canvasPoint(event.globalPosition());
    const QPointF delta = point - tab_.previous;
    tab_.previous = point;
    qiv_pointer(surface, static_cast<std::int32_t>(PointerKind::drag), point.x(), point.y(), delta.x(), delta.y());
}

void KestoButton::endTabGesture(const QMouseEvent& event) {
    const bool live = tabGestureCurrent();
    tab_.active = false;
    qApp->removeEventFilter(this);
    if (!live) return;
    const QPointF point = canvasPoint(event.globalPosition());
    qiv_pointer(surface, static_cast<std::int32_t>(PointerKind::release), point.x(), point.y(), 0, 0);
}

bool KestoButton::eventFilter(QObject* watched, QEvent* event) {
    if (!tab_.active || event->type() != QEvent::KeyPress) return QAbstractButton::eventFilter(watched, event);
    tabGestureCurrent();
    const auto& key = static_cast<const QKeyEvent&>(*event);
    constexpr Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key.key() != Qt::Key_Escape || (key.modifiers() & commandKeys)) return false;
    cancelTabGesture();
    return true;
}

// ---- Popup choices -----------------------------------------------------------------------------

KestoChoice::KestoChoice(std::int32_t base, QWidget* parent) : QComboBox(parent), baseAction(base) {
    setFocusPolicy(Qt::TabFocus);
    setFont(Font(0, 0, choiceFontSize));
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index); });
}

void KestoChoice::setItems(std::vector<std::string> titles) {
    if (titles == items_) return;
    items_ = std::move(titles);
    QSignalBlocker quiet(this);
    clear();
    for (const std::string& title : items_) addItem(FromUtf8(title));
}

void KestoChoice::setLabel(std::string_view label) {
    if (label == label_) return;
    label_ = std::string{label};
    setAccessibleName(FromUtf8(label_));
}

// Colours come from the application palette, which carries the theme.
void KestoChoice::refreshLook() {
    if (const QFont font = Font(0, 0, choiceFontSize); this->font() != font) setFont(font);
}

void KestoChoice::showPopup() {
    trackingGeneration_ = qiv_workspace_generation();
    QComboBox::showPopup();
}

void KestoChoice::hidePopup() {
    QComboBox::hidePopup();
    // The chosen item is reported right after the list closes, still bound to the generation the
    // list opened with; the binding ends once that report is through.
    QTimer::singleShot(0, this, [this] { trackingGeneration_ = 0; });
}

void KestoChoice::choose(int index) {
    const std::uint64_t generation = trackingGeneration_ != 0 ? trackingGeneration_ : qiv_workspace_generation();
    if (generation != qiv_workspace_generation()) return;
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return;

    const std::int32_t base = baseAction;
    const std::int32_t capturedSurface = surface;
    const QWidget* capturedWindow = window();
    const std::string title = items_[static_cast<std::size_t>(index)];
    const std::string capturedLabel = label_;
    QPointer<KestoChoice> self(this);

    kesto_commit_inputs();
    if (!self) return;
    DrawNow(*this);
    if (!self || nativeShuttingDown || qiv_workspace_generation() != generation) return;
    if (!NativeControlVisible(this) || !WindowStill(*this, capturedWindow)) return;
    if (baseAction != base || surface != capturedSurface || label_ != capturedLabel) return;
    if (static_cast<std::size_t>(index) >= items_.size() || items_[static_cast<std::size_t>(index)] != title) return;
    const std::int64_t action = std::int64_t{baseAction} + index;
    if (action > std::numeric_limits<std::int32_t>::max()) return;
    if (PressActivatesSurface(surface)) ActivateSurface(surface);
    qiv_action(static_cast<std::int32_t>(action));
}

} // namespace kesto

// ---- The C interface ---------------------------------------------------------------------------

using namespace kesto;

extern "C" void kesto_control(std::int32_t surface, std::int32_t action, const char* label, std::uint32_t flags,
                              double x, double y, double w, double h) {
    DeclareButton(surface, action, label, flags, CanvasRect(x, y, Clamped(w), Clamped(h)));
}

extern "C" void kesto_tab_control(std::int32_t surface, std::int32_t action, const char* label, std::int32_t selected,
                                  double x, double y, double w, double h) {
    KestoButton* button =
        DeclareButton(surface, action, label, static_cast<std::uint32_t>(selected), CanvasRect(x, y, Clamped(w), Clamped(h)));
    if (!button) return;
    button->forwardsDrag = true;
    button->setCheckable(true);
    button->setChecked(selected != 0);
}

extern "C" void kesto_choice(std::int32_t surface, std::int32_t baseAction, const char* optionsJson,
                             std::int32_t selected, double x, double y, double w, double h) {
    if (surface < 0 || !optionsJson) return;
    const std::size_t length = strnlen(optionsJson, maxOptionsBytes + 1);
    if (length > maxOptionsBytes) return;
    CanvasControls* controls = ControlsForSurface(surface);
    if (!controls) return;
    std::optional<std::vector<std::string>> titles = ParseOptions({optionsJson, length});
    if (!titles) return;

    QPointer<KestoChoice>& slot = controls->choices[baseAction];
    if (!slot) {
        slot = new KestoChoice(baseAction, controls->widget);
        slot->surface = surface;
        slot->canvas = controls->canvas;
    }
    KestoChoice& choice = *slot;
    choice.refreshLook();
    choice.setItems(std::move(*titles));
    {
        QSignalBlocker quiet(&choice);
        choice.setCurrentIndex(std::clamp(selected, 0, choice.count() - 1));
    }
    const int intrinsic = choice.sizeHint().height();
    const double height = intrinsic > 0 ? intrinsic : h;
    choice.setGeometry(CanvasRect(x, y + (h - height) / 2, Clamped(w), height));
    choice.setVisible(true);
    choice.setAlpha(DrawOpacity());
    if (LocalIndex(baseAction) == rangeChoiceWithHeader) {
        if (auto* model = qobject_cast<QStandardItemModel*>(choice.model()); model && model->item(0)) {
            model->item(0)->setEnabled(false);
        }
    }
    choice.setLabel(ChoiceLabel(surface, baseAction));
    controls->seenChoices.insert(baseAction);
}

extern "C" void kesto_control_tip(std::int32_t surface, std::int32_t action, const char* tip) {
    CanvasControls* controls = FindControls(surface);
    if (!controls) return;
    const std::optional<std::string> text = tip ? std::optional<std::string>{tip} : std::nullopt;
    if (auto found = controls->controls.find(action); found != controls->controls.end() && found->second) {
        found->second->setPlainToolTip(text);
    }
    if (auto found = controls->choices.find(action); found != controls->choices.end() && found->second) {
        found->second->setPlainToolTip(text);
    }
}

extern "C" std::int32_t kesto_control_pressed(std::int32_t surface, std::int32_t action) {
    CanvasControls* controls = FindControls(surface);
    if (!controls) return 0;
    auto found = controls->controls.find(action);
    if (found == controls->controls.end() || !found->second) return 0;
    const KestoButton& button = *found->second;
    return NativeControlVisible(&button) && button.isEnabled() && button.isDown() ? 1 : 0;
}

extern "C" std::int32_t kesto_control_visible(std::int32_t surface, std::int32_t action) {
    return VisibleControl(surface, action) ? 1 : 0;
}
