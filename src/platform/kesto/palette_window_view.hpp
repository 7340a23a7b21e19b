// What the palette's window and its drawing share: row metrics and the painters of a row and the
// footer.
#pragma once

#include "platform/kesto/palette_window.hpp"

#include <QRectF>

class QPainter;

namespace kesto::palette {

// Heights in points before the text scale: a row's own band and the section title above it.
inline constexpr double rowBand = 34;
inline constexpr double sectionBand = 22;

double TextScale();
double RowHeight(bool withSection);

// The accessibility label and tooltip of a row: section, kind, label, detail and hotkey.
QString CellDescription(const PaletteRow& row, const QString& section);
void PaintCell(QPainter& painter, const QRectF& cell, const PaletteRow& row, const QString& section,
               bool selected);
void PaintFooter(QPainter& painter, const QRectF& bounds, std::size_t count);

} // namespace kesto::palette
