// Screen positions as files and agent replies give them: origin at the bottom-left corner of the
// primary screen, y growing upward. Qt's own have their origin at the top left and y downward;
// this is the one place that converts between the two.
#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace kesto::screen {

// `primary` is the primary screen's geometry in Qt's coordinates.
QRectF ToUpward(const QRectF& rect, const QRect& primary);
QRectF FromUpward(const QRectF& rect, const QRect& primary);
QPointF ToUpward(const QPointF& point, const QRect& primary);
QPointF FromUpward(const QPointF& point, const QRect& primary);

// The same against the running desktop's primary screen.
QRectF ToUpward(const QRectF& rect);
QRectF FromUpward(const QRectF& rect);

} // namespace kesto::screen
