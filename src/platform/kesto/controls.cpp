#include "platform/kesto/controls.hpp"
#include "boundary/action_ranges.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/controls_hover.hpp"
#include "platform/kesto/controls_tables.hpp"
#include "platform/kesto/theme.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace kesto {
namespace {

// ControlFlags of kesto_control.
constexpr std::uint32_t flagOn = 1u << 0;
constexpr std::uint32_t flagTwoState = 1u << 1;

// Sidebar rows that rename on a double-click: security rows' name ids (-1, -4, -7, ...) and the
// saved-layout rows.
constexpr std::int32_t firstLayoutRow = action_range::passiveHigh.last;
constexpr std::int32_t lastLayoutRow = action_range::layoutRows.last;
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

std::string LabelText(const char* label) {
    if (!label) return {};
    std::string text{label};
    return base::utf8::valid(text) ? text : std::string{};
}

KestoButton* DeclareButton(std::int32_t surface, std::int32_t action, const char* label, std::uint32_t flags,
                           QRect frame) {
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
    if (tab_.active || close_) qApp->removeEventFilter(this);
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
        if (tab_.active || close_) qApp->removeEventFilter(this);
        tab_.active = false;
        close_.reset();
        setDown(false);
        trackingGeneration_ = 0;
    }
    QAbstractButton::setVisible(visible);
}

void KestoButton::paintEvent(QPaintEvent*) {
    const bool highlight =
        surface == QIV_SURFACE_SIDEBAR && hoverOpacity > minimumHoverOpacity && !isChecked();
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
    return canvasWidget ? canvasWidget->mapFromGlobal(globalPosition)
                        : mapToParent(mapFromGlobal(globalPosition));
}

void KestoButton::forwardHover(QPointF globalPosition) {
    if (nativeShuttingDown || isHidden() || !window()->isVisible()) return;
    if (surface != QIV_SURFACE_HEADER && !PressActivatesSurface(surface)) return;
    QWidget* canvasWidget = CanvasWidget(surface);
    if (!canvasWidget || CanvasForSurface(surface) != canvas) return;
    const QPointF point = canvasWidget->mapFromGlobal(globalPosition);
    const QivPointerKind kind =
        QRectF(canvasWidget->rect()).contains(point) ? QIV_POINTER_MOVE : QIV_POINTER_LEAVE;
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
    if (surface != QIV_SURFACE_SIDEBAR) return false;
    // -1, -4, -7, ...: one less than a multiple of 3.
    const bool securityName = actionID < 0 && actionID % 3 == -1;
    return securityName || (actionID >= firstLayoutRow && actionID <= lastLayoutRow);
}

void KestoButton::mousePressEvent(QMouseEvent* event) {
    forwardHover(event->globalPosition());
    if (event->button() == Qt::MiddleButton && forwardsDrag && contextMenu.hasTree() && !tab_.active &&
        !close_) {
        close_ = CloseGesture{.stamp = StampMenu(*this), .window = window(), .surface = surface};
        // Escape cancels the close wherever keyboard focus is.
        qApp->installEventFilter(this);
        event->accept();
        return;
    }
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
    const bool renames = sidebarRowDoubleClick() || (forwardsDrag && contextMenu.hasTree());
    if (event->button() == Qt::LeftButton && renames) {
        forwardHover(event->globalPosition());
        if (!nativeShuttingDown && NativeControlVisible(this)) qiv_sidebar_context(actionID, renameRequest);
        event->accept();
        return;
    }
    // Any other second click is a click of its own.
    mousePressEvent(event);
}

void KestoButton::mouseMoveEvent(QMouseEvent* event) {
    if (close_) {
        if (event->buttons() & Qt::MiddleButton) close_->cancelled = true;
        return;
    }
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
    if (close_) {
        if (event->button() == Qt::MiddleButton) endCloseGesture(*event);
        return;
    }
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
    // A button without a menu shows none: the click ends here instead of opening the canvas's own
    // menu under the button.
    event->accept();
    forwardHover(QPointF(event->globalPos()));
    PopUp(ContextMenuFor(*this), event->globalPos());
}

void KestoButton::endCloseGesture(const QMouseEvent& event) {
    const CloseGesture gesture = std::move(*close_);
    close_.reset();
    if (!tab_.active) qApp->removeEventFilter(this);
    if (gesture.cancelled || window() != gesture.window || surface != gesture.surface) return;
    if (!rect().contains(event.position().toPoint())) return;
    ChooseMenuItem(*this, gesture.stamp, closeItemTag);
}

void KestoButton::activate() {
    const std::uint64_t generation =
        trackingGeneration_ != 0 ? trackingGeneration_ : qiv_workspace_generation();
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
    if (!NativeControlVisible(this) || !StillInWindow(*this, capturedWindow)) return;
    if (actionID != action || surface != capturedSurface || label_ != capturedLabel ||
        tooltip() != capturedTooltip) {
        return;
    }
    if (PressActivatesSurface(surface)) ActivateSurface(surface);
    if (contextMenu.popupOnClick && contextMenu.hasTree() && !isHidden()) {
        PopUp(TreeMenuFor(*this), mapToGlobal(QPoint(0, height())));
        return;
    }
    qiv_action(actionID);
}

// ---- Tab gestures: presses and drags of tabs go to the core's workspace pointer controller ----

void KestoButton::beginTabGesture(const QMouseEvent& event) {
    if (nativeShuttingDown) return;
    ActivateSurface(surface);
    FocusCanvas(*this);
    const QPointF point = canvasPoint(event.globalPosition());
    qiv_pointer(surface, QIV_POINTER_PRESS, point.x(), point.y(), 0, 0);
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
    qiv_pointer(surface, QIV_POINTER_DRAG, point.x(), point.y(), delta.x(), delta.y());
}

void KestoButton::endTabGesture(const QMouseEvent& event) {
    const bool live = tabGestureCurrent();
    tab_.active = false;
    qApp->removeEventFilter(this);
    if (!live) return;
    const QPointF point = canvasPoint(event.globalPosition());
    qiv_pointer(surface, QIV_POINTER_RELEASE, point.x(), point.y(), 0, 0);
}

bool KestoButton::eventFilter(QObject* watched, QEvent* event) {
    if ((!tab_.active && !close_) || event->type() != QEvent::KeyPress)
        return QAbstractButton::eventFilter(watched, event);
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (close_) {
        if (key.key() != Qt::Key_Escape) return false;
        close_->cancelled = true;
        return true;
    }
    tabGestureCurrent();
    constexpr Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key.key() != Qt::Key_Escape || (key.modifiers() & commandKeys)) return false;
    cancelTabGesture();
    return true;
}

} // namespace kesto

// ---- The C interface ---------------------------------------------------------------------------

using namespace kesto;

extern "C" void kesto_control(std::int32_t surface, std::int32_t action, const char* label,
                              std::uint32_t flags, double x, double y, double w, double h) {
    DeclareButton(surface, action, label, flags, CanvasRect(x, y, Clamped(w), Clamped(h)));
}

extern "C" void kesto_tab_control(std::int32_t surface, std::int32_t action, const char* label,
                                  std::int32_t selected, double x, double y, double w, double h) {
    KestoButton* button = DeclareButton(surface, action, label, static_cast<std::uint32_t>(selected),
                                        CanvasRect(x, y, Clamped(w), Clamped(h)));
    if (!button) return;
    button->forwardsDrag = true;
    button->setCheckable(true);
    button->setChecked(selected != 0);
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
