#include "platform/kesto/screen_coordinates.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace kesto::screen {

namespace {

QRect primaryGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->geometry() : QRect();
}

// The primary screen's bottom edge: y = 0 upward.
double baseline(const QRect& primary) { return primary.y() + primary.height(); }

} // namespace

QPointF ToUpward(const QPointF& point, const QRect& primary) {
    return {point.x() - primary.x(), baseline(primary) - point.y()};
}

QPointF FromUpward(const QPointF& point, const QRect& primary) {
    return {point.x() + primary.x(), baseline(primary) - point.y()};
}

QRectF ToUpward(const QRectF& rect, const QRect& primary) {
    return {rect.x() - primary.x(), baseline(primary) - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF FromUpward(const QRectF& rect, const QRect& primary) {
    return {rect.x() + primary.x(), baseline(primary) - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF ToUpward(const QRectF& rect) { return ToUpward(rect, primaryGeometry()); }
QRectF FromUpward(const QRectF& rect) { return FromUpward(rect, primaryGeometry()); }

} // namespace kesto::screen
