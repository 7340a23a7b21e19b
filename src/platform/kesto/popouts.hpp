// Popout windows and the settings window: a decorated window of its own per floating pane
// (SurfaceIds from 5) and one for the settings view (0x7fffffff), each holding one canvas. The
// core decides which windows exist and where (kesto_popout_open_checked, _focus, _close); the
// windows report the user's moves, resizes, focus and closes back (qiv_popout_geometry,
// qiv_popout_focused, qiv_popout_closed) and keep the program's own changes from echoing back.
#pragma once

#include "platform/kesto/popout_geometry.hpp"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kesto {

class KestoCanvas;

class KestoPopout final : public QWidget {
public:
    KestoPopout(std::int32_t surface, std::uint64_t pane);

    const std::int32_t surface;
    const std::uint64_t paneID;
    // The program itself is changing the window: no geometry or focus is reported.
    bool suppressed = true;
    // The window is being closed: nothing is reported any more.
    bool closing = false;

    KestoCanvas& canvas() const { return *canvas_; }
    // The registry holds this window for its surface, and the surface's canvas lies in it.
    bool isCurrent() const;

    // Steps of one open request: title, look, frame and the one answer with the real geometry.
    void configure(const char* title, const WindowGeometry& request, bool created);
    void applyTheme();

    // Reports the geometry now; and at most once per throttle interval while the window moves.
    void reportGeometry();
    void scheduleGeometry();
    bool geometryPending() const { return geometryTimer_.isActive(); }

    // Moves the window to a frame asked for outside the core (an agent's), which from then on is
    // the frame last asked for, and reports the geometry it got at once.
    void takeFrame(const QRectF& frame);

    // The window goes without telling the core (it asked for the close).
    void closeSilently();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setFrame(const QRectF& frame);
    void frameChanged();
    void reportMove();
    void becameKey();
    void unregister();

    KestoCanvas* canvas_;
    // The last window frame a request was turned into (y upward).
    std::optional<QRectF> requestedFrame_;
    // The last request whose real geometry was reported back.
    std::optional<WindowGeometry> correctionRequest_;
    // The content rectangle the program last gave the window, until the user moves it elsewhere:
    // the window system confirms it later, and that confirmation is not the user's move.
    std::optional<QRect> programGeometry_;
    QTimer geometryTimer_;
};

// SurfaceId to its window; entries go when their window closes.
const std::map<std::int32_t, QPointer<KestoPopout>>& PopoutRegistry();
KestoPopout* PopoutForSurface(std::int32_t surface);

// The backdrop of floating windows and panels: the solid panel colour with rounded corners.
void FloatingSurface(KestoCanvas& canvas);

// A window title that shows as written (Qt would take "[*]" for the modified mark).
QString PlainWindowTitle(const QString& title);

} // namespace kesto
