// The main window's root view: it places the five canvases where the core's layout says, wraps
// the sidebar and header canvases in one chrome surface (the header band plus the sidebar column,
// joined by a rounded inner corner) with a hairline border along its edge, and lets the user drag
// or zoom the window from the header band.
#pragma once

#include "platform/kesto/theme.hpp"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>

struct QivSurfaceLayout;

namespace kesto {

class KestoCanvas;

// The chrome's outline for one layout, in root coordinates.
struct ChromeShape {
    QPainterPath fill;
    QPainterPath border;
    double headerHeight = 0;
    QRectF visibleSidebar;
};
ChromeShape ComputeChromeShape(const QRectF& root, const QivSurfaceLayout& layout);

class KestoChromeContent;
class KestoChromeBorder;

class KestoRoot : public QWidget {
public:
    // `canvases` are the main window's five, by SurfaceId; the root becomes their parent.
    KestoRoot(std::array<KestoCanvas*, 5> canvases, QWidget* parent = nullptr);

    // Makes a new chrome surface around the sidebar and header canvases.
    void rebuildChrome();
    void setNeedsLayout() { needsLayout_ = true; }
    void layoutIfNeeded();
    // Lays the canvases out from the core's layout at once.
    void layoutNow();
    void applyTheme(const theme::Colours& colours);

    double headerHeight() const { return shape_.headerHeight; }
    QRectF visibleSidebar() const { return shape_.visibleSidebar; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::array<KestoCanvas*, 5> canvases_;
    QPointer<KestoChromeContent> chrome_;
    QPointer<KestoChromeBorder> border_;
    ChromeShape shape_;
    bool needsLayout_ = true;
    bool layingOut_ = false;
};

// A press in a window's header band: two clicks zoom a resizable window that is not full screen,
// any other press starts moving the window.
void DragOrZoomWindow(QWidget* window, int clicks);

// The SurfaceId a window shows: 3 for the main window, the smallest floating SurfaceId whose
// canvas lies in it, else -1.
std::int32_t SurfaceForWindow(const QWidget* window);

} // namespace kesto
