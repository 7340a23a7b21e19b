// A canvas hosts one drawing surface. A frame renders through the core (qiv_draw) into the
// canvas's image at the device pixel ratio, then the frame's native controls are settled, then Qt
// is asked to paint; painting only copies the image and lays the pulse and flash effects over it.
// Between frames the canvas turns mouse, wheel and pinch input into the core's pointer calls.
#pragma once

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/drawing/frame.hpp"
#include "platform/kesto/drawing/recording.hpp"
#include "platform/kesto/native.hpp"

#include <QImage>
#include <QPointer>
#include <QTransform>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QPainter;

namespace kesto {

class KestoCanvas : public QWidget {
public:
    explicit KestoCanvas(std::int32_t surface, QWidget* parent = nullptr);
    ~KestoCanvas() override;

    std::int32_t surface() const { return surface_; }
    // A canvas draws and forwards input only while the registry holds it for its surface.
    bool isCurrent() const;

    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Renders now when marked and not hidden.
    void displayIfNeeded();
    // One frame through the core. Never called from a paint event.
    void render();
    // The image the last frame left, at the device pixel ratio: the band alone when the canvas
    // keeps one.
    const QImage& frame() const { return image_; }

    // The solid panel treatment: a rounded background of this colour under the drawing, and the
    // drawing cut to the same corners. None leaves the canvas clear.
    void setPanelBackground(std::optional<QColor> colour, double radius);

    void setCursorKind(std::int32_t kind);

    // ---- Per-frame effects (declared inside qiv_draw) ----------------------------------------
    struct HoverTip {
        QRectF rect;
        QString text;
    };
    struct Pulse {
        QRectF rect;
        double radius = 0;
        QColor colour;
        bool visible = false;
    };
    struct Flash {
        QRectF rect;
        double radius = 0;
        QColor colour;
        double start = 0;    // media-clock seconds
        double duration = 0; // seconds
        bool visible = false;
    };
    void declareHoverTip(const QRectF& rect, const QString& text);
    void declarePulse(const QRectF& rect, double radius, const QColor& colour);
    void declareFlash(const Flash& declared);
    // True while a pulse shows; while a flash is still fading at `now` (media seconds).
    bool pulsing() const;
    bool fading(double now) const;
    // Maps a rectangle in the current drawing coordinates of the frame to canvas points.
    QRectF toCanvas(const QRectF& rect, const QTransform& device) const {
        return canvasFromDevice_.mapRect(device.mapRect(rect));
    }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool acceptsInput() const;
    bool tracksMoves() const;
    void press(const QPointF& position, int clicks);
    void pointer(const QPointF& position, QivPointerKind kind, double dx = 0, double dy = 0);
    void beginFrame();
    void endFrame();
    void paintEffects(QPainter& painter);
    std::optional<QRect> bandFor(const QSize& pixels, double ratio) const;
    bool frameInBand() const;
    void cutCorners(QPainter& painter, const QRectF& bounds) const;

    std::int32_t surface_;
    QImage image_;
    // A canvas whose frames fill it with one opaque colour and draw over a small part of it alone
    // (the backdrop, which the other surfaces mostly cover) keeps an image of that band only; the
    // window shows the fill around it. Device pixels of the canvas; none: the image is the whole.
    std::optional<QRect> band_;
    // The canvas's size, device pixels, that the band was taken at.
    QSize bandCanvas_;
    bool needsDisplay_ = false;
    bool rendering_ = false;
    // What the last frame left in the image, for the next to go by.
    drawing::FrameMemo memo_;
    // The drawing calls of the last frame, for the next to be compared with.
    drawing::Recorder recorder_;
    // The last frame declared pulses or flashes, which the window shows over the image.
    bool effectsShown_ = false;
    std::optional<QColor> panelColour_;
    double panelRadius_ = 0;
    std::int32_t cursorKind_ = 0;
    QPointF previousDragPoint_;
    bool hasDragPoint_ = false;
    // A press that a core-drawn scrollbar took from a native control; its drag follows it.
    QPointer<QWidget> redirectedFrom_;
    QTransform canvasFromDevice_;

    std::vector<HoverTip> hoverTips_;
    std::size_t hoverTipCount_ = 0;
    std::vector<Pulse> pulses_;
    std::size_t pulseCount_ = 0;
    std::vector<Flash> flashes_;
    std::size_t flashCount_ = 0;
};

// SurfaceId to its one canvas, in ascending order; entries may be null once a canvas is gone.
const std::map<std::int32_t, QPointer<KestoCanvas>>& Canvases();
// A copy of the same, for walks during which a frame or a layout may add or remove canvases.
std::map<std::int32_t, QPointer<KestoCanvas>> CanvasesSnapshot();
void RegisterCanvas(KestoCanvas& canvas);
// Removes the entry of `surface` when it holds this canvas.
void UnregisterCanvas(std::int32_t surface, const KestoCanvas* canvas);
void ClearCanvases();
// Whether `object` is a live canvas, registered or not. Only its address is compared, so any
// object may be asked about, also one whose class carries no run-time type information.
bool IsCanvas(const QObject* object);
// Makes canvases read their summary's role and value to assistive technology. Called once the
// application exists: factories are asked latest first, and the widgets' own, installed with the
// application, answers for every widget.
void InstallCanvasAccessibility();
// Makes `widget` read as a group whose value is its accessible description, for its whole life.
void ReadAsGroupWithValue(QWidget* widget);

// A window can be seen when it is shown and not minimised (a canvas without one counts as seen).
bool WindowCanBeSeen(const QWidget* window);

// Sets the opacity of the frame being drawn (kesto_set_opacity).
void SetDrawOpacity(double opacity);

// The media clock: seconds of the system's monotonic time, the clock the core reads too.
double MediaSeconds();

} // namespace kesto
