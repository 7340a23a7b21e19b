// Native buttons and popup choices laid over a canvas at the rectangles the core declares while it
// draws (kesto_control, kesto_tab_control, kesto_choice). The core paints every face; a button
// gives it click tracking, keyboard presses, tooltips and tokens, a choice a native item list.
// Both re-check their target after every step that can run a frame before they raise an action.
#pragma once

#include "platform/kesto/context_menus.hpp"
#include "platform/kesto/controls_registry.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace kesto {

class KestoButton final : public QAbstractButton, public NativeControl {
public:
    KestoButton(std::int32_t action, QWidget* parent);
    ~KestoButton() override;

    QWidget* asWidget() override { return this; }
    std::string label() const override { return label_; }

    const std::int32_t actionID;
    // A tab: presses and drags go to the core as pointer events instead of clicking.
    bool forwardsDrag = false;

    void setLabel(std::string label);

    // The context menu the core attached last.
    ButtonMenu contextMenu;
    std::string menuIdentity() const override { return contextMenu.text; }

    // Sidebar row hover highlight, animated by the chrome animation timer.
    bool hovered = false;
    double hoverOpacity = 0;
    double hoverVelocity = 0;

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tells the core where the pointer is (the button covers its canvas); kind leave when the
    // point lies outside the canvas.
    void forwardHover(QPointF globalPosition);
    bool sidebarRowDoubleClick() const;
    void beginTabGesture(const QMouseEvent& event);
    void dragTab(const QMouseEvent& event);
    void endTabGesture(const QMouseEvent& event);
    void cancelTabGesture();
    void endCloseGesture(const QMouseEvent& event);
    // Cancels the tab gesture when the workspace changed under it; true when it is still live.
    bool tabGestureCurrent();
    QPointF canvasPoint(QPointF globalPosition) const;
    // The completed click (mouse, keyboard or accessibility press).
    void activate();

    std::string label_;

    // A click is bound to the workspace and tooltip it began with; 0 outside a click.
    std::uint64_t trackingGeneration_ = 0;
    std::string trackingTooltip_;

    struct TabGesture {
        bool active = false;
        bool cancelled = false;
        std::uint64_t generation = 0;
        QPointF previous;
    };
    TabGesture tab_;
    // A middle click on a tab, from the press to the release.
    std::optional<CloseGesture> close_;
};

class KestoChoice final : public QComboBox, public NativeControl {
public:
    KestoChoice(std::int32_t baseAction, QWidget* parent);

    QWidget* asWidget() override { return this; }
    std::string label() const override { return label_; }
    std::vector<std::string> items() const override { return items_; }

    const std::int32_t baseAction;

    // Replaces the items when their titles differ.
    void setItems(std::vector<std::string> titles);
    void setLabel(std::string_view label);
    void refreshLook() override;

    void showPopup() override;
    void hidePopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void choose(int index);

    std::string label_;
    std::vector<std::string> items_;
    // The workspace generation while the item list is open; 0 otherwise.
    std::uint64_t trackingGeneration_ = 0;
};

// Ends the sidebar row hover animation of every button (the terminate sequence does, through the
// lifecycle hooks).
void StopSidebarRowHover();
// Starts the shared 1/60 s chrome animation timer unless it runs (the shortcut-capture indicator
// uses it too).
void StartChromeAnimationTimer();

} // namespace kesto
