// How a palette row and the footer are drawn: the kind badge, the label and detail, the key caps
// on the right, the section title above a row, and the selection under it.
#include "platform/kesto/palette_window_view.hpp"

#include "platform/kesto/drawing/fonts.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/theme.hpp"

#include <QPainter>

#include <algorithm>
#include <ranges>

namespace kesto::palette {
namespace {

constexpr double badgeWidth = 64;
constexpr double badgeHeight = 18;
constexpr double badgeRadius = 4;
constexpr double capHeight = 22;
constexpr double capGap = 4;
constexpr double capPadding = 10;
constexpr double capRadius = 5;
constexpr double inset = 8;
constexpr double selectionRadius = 5;
constexpr float selectionAlpha = 0.14f;

struct KindColour {
    QLatin1StringView kind;
    QColor dark;
    QColor light;
};
const KindColour kindColours[] = {
    {QLatin1StringView("ticker"), QColor(110, 215, 229), QColor(22, 119, 134)},
    {QLatin1StringView("layout"), QColor(212, 176, 255), QColor(128, 82, 182)},
    {QLatin1StringView("theme"), QColor(255, 185, 138), QColor(159, 92, 36)},
    {QLatin1StringView("action"), QColor(101, 205, 160), QColor(20, 116, 78)},
};

QColor KindColourFor(const QString& kind) {
    const bool dark = theme::Dark();
    for (const KindColour& entry : kindColours) {
        if (kind == entry.kind) return dark ? entry.dark : entry.light;
    }
    if (kind == QLatin1String("settings")) return theme::Current().secondaryText;
    return theme::Current().accent;
}

QColor WithAlpha(QColor colour, float alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

void ClippedText(QPainter& painter, const QRectF& box, const QString& text, int flags) {
    painter.save();
    painter.setClipRect(box);
    painter.drawText(box, flags | Qt::TextSingleLine, text);
    painter.restore();
}

} // namespace

double TextScale() { return fonts::CurrentSettings().textScale; }

double RowHeight(bool withSection) { return (rowBand + (withSection ? sectionBand : 0)) * TextScale(); }

QString CellDescription(const PaletteRow& row, const QString& section) {
    QString text;
    if (!section.isEmpty()) text += section + QStringLiteral(", ");
    text += row.kindOrCommand() + QStringLiteral(", ") + row.label + QStringLiteral(", ") + row.detail;
    if (row.hotkey && !row.hotkey->isEmpty()) text += QStringLiteral(", ") + *row.hotkey;
    return text;
}

void PaintCell(QPainter& painter, const QRectF& cell, const PaletteRow& row, const QString& section,
               bool selected) {
    const double s = TextScale();
    const double h = section.isEmpty() ? 0 : sectionBand * s;
    const theme::Colours& colours = theme::Current();
    const bool dark = theme::Dark();
    painter.save();
    painter.translate(cell.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = cell.width();

    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(WithAlpha(colours.accent, selectionAlpha));
        painter.drawRoundedRect(QRectF(0, h, width, rowBand * s), selectionRadius, selectionRadius);
    }
    if (!section.isEmpty()) {
        painter.setPen(colours.secondaryText);
        painter.setFont(Font(0, 1, 10));
        ClippedText(painter, QRectF(inset * s, 3 * s, width - 2 * inset * s, 18 * s), section.toUpper(),
                    Qt::AlignLeft | Qt::AlignVCenter);
    }

    const QString kind = row.kindOrCommand();
    const QColor kindColour = KindColourFor(kind);
    const QRectF badge(inset * s, h + 8 * s, badgeWidth * s, badgeHeight * s);
    painter.setPen(QPen(WithAlpha(kindColour, 0.5f), 1));
    painter.setBrush(WithAlpha(kindColour, 0.14f));
    painter.drawRoundedRect(badge, badgeRadius, badgeRadius);
    painter.setPen(kindColour);
    painter.setFont(Font(0, 1, 9.5));
    ClippedText(painter, badge, kind == QLatin1String("command") ? QStringLiteral("CMD") : kind.toUpper(),
                Qt::AlignCenter);

    // Key caps from the right edge leftwards.
    const std::vector<QString> caps = PaletteKeyTokens(row.hotkey.value_or(QString{}));
    const QFont capFont = Font(0, 1, 11.5);
    const QFontMetricsF capMetrics(capFont);
    double right = width - inset * s;
    double firstCapLeft = right;
    for (const auto& cap : std::views::reverse(caps)) {
        const double capWidth = std::max(capHeight * s, capMetrics.horizontalAdvance(cap) + capPadding * s);
        const QRectF box(right - capWidth, h + 6 * s, capWidth, capHeight * s);
        painter.setPen(QPen(colours.separator, 1));
        painter.setBrush(dark ? QColor(255, 255, 255, 24) : QColor(0, 0, 0, 12));
        painter.drawRoundedRect(box, capRadius, capRadius);
        painter.setPen(colours.text);
        painter.setFont(capFont);
        painter.drawText(box, Qt::AlignCenter, cap);
        firstCapLeft = box.left();
        right = box.left() - capGap * s;
    }

    const double textLeft = badge.right() + 12 * s;
    const double textRight = caps.empty() ? width - inset * s : firstCapLeft - 10 * s;
    const QRectF area(textLeft, h, std::max(textRight - textLeft, 0.0), rowBand * s);
    painter.save();
    painter.setClipRect(area);
    const QFont labelFont = kind == QLatin1String("command") ? Font(0, 1, 13) : Font(0, 0, 13.5);
    painter.setFont(labelFont);
    painter.setPen(colours.text);
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(row.label);
    painter.drawText(QRectF(area.left(), area.top(), labelWidth + 1, area.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.label);
    if (!row.detail.isEmpty()) {
        painter.setFont(Font(0, 0, 12));
        painter.setPen(colours.secondaryText);
        const double detailLeft = area.left() + labelWidth + 10 * s;
        painter.drawText(
            QRectF(detailLeft, area.top(), std::max(area.right() - detailLeft, 0.0), area.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, row.detail);
    }
    painter.restore();
    painter.restore();
}

void PaintFooter(QPainter& painter, const QRectF& bounds, std::size_t count) {
    const theme::Colours& colours = theme::Current();
    painter.save();
    painter.setPen(QPen(colours.separator, 1));
    painter.drawLine(QPointF(10, bounds.top() + 0.5), QPointF(bounds.width() - 10, bounds.top() + 0.5));
    const QFont font = Font(0, 1, 11);
    painter.setFont(font);
    painter.setPen(colours.secondaryText);
    const QString results =
        QStringLiteral("%1 result%2").arg(count).arg(count == 1 ? QString{} : QStringLiteral("s"));
    const double resultsWidth = QFontMetricsF(font).horizontalAdvance(results);
    const QRectF right(bounds.width() - 14 - resultsWidth, bounds.top(), resultsWidth + 1, bounds.height());
    painter.drawText(right, Qt::AlignRight | Qt::AlignVCenter, results);
    const QRectF left(14, bounds.top(), std::max(right.left() - 28 - 14, 0.0), bounds.height());
    ClippedText(painter, left, QStringLiteral("↑↓ select   ↵ open   esc close"),
                Qt::AlignLeft | Qt::AlignVCenter);
    painter.restore();
}

} // namespace kesto::palette
