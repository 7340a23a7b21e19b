#include "app/window/search_pane.hpp"

#include "app/commands/commands.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "boundary/kesto.h"
#include "command/command.hpp"
#include "market/securities.hpp"
#include "settings/help_draw.hpp"
#include "ui/draw.hpp"
#include "ui/painter.hpp"
#include "workspace/pane.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace app::search_pane {
namespace {

namespace securities = market::securities;

constexpr double margin = 12;
constexpr double fieldTop = 10;
constexpr double fieldHeight = 27;
constexpr double listTop = 48;
constexpr double rowHeight = 30;
// Rows are drawn this much shorter than their pitch, so neighbouring faces do not touch.
constexpr double rowGap = 2;
// The row faces reach half way into the margins.
constexpr double rowInset = margin / 2;
constexpr double hintTop = listTop + 6;
constexpr double keyGap = 8;
constexpr double keyWidth = 150;
constexpr double classWidth = 70;
constexpr double keySize = 12;
constexpr double nameSize = 12;
constexpr double separatorWidth = 0.5;
constexpr std::string_view placeholder = "Search securities by ticker, name or contract";
constexpr std::string_view emptyHint = "Type a ticker or a name.";
constexpr std::string_view noMatches = "No matching securities.";

std::string_view className(securities::SecurityClass c) {
    using securities::SecurityClass;
    switch (c) {
    case SecurityClass::equity:
        return "Equity";
    case SecurityClass::etf:
        return "ETF";
    case SecurityClass::index:
        return "Index";
    case SecurityClass::fx:
        return "FX";
    case SecurityClass::crypto:
        return "Crypto";
    case SecurityClass::govt:
        return "Govt";
    case SecurityClass::cmdty:
        return "Comdty";
    }
    return "";
}

std::vector<std::size_t> matches(const App& app, std::string_view query) {
    const std::string_view trimmed = command::trim(query);
    if (trimmed.empty()) return {};
    base::Result<std::vector<std::size_t>> found = securities::search(app.registry, trimmed, maxRows);
    return found ? *std::move(found) : std::vector<std::size_t>{};
}

// The value fitted to `width` points.
void text(const ui::Painter& p, ui::Font font, ui::Color32 colour, std::string_view value, double x, double y,
          double width, double size) {
    p.text(font, ui::Weight::regular, colour, settings::help_ui::fitLabel(value, width, size), x, y, size);
}

} // namespace

void draw(App& app, const workspace::Pane& pane, double width, double height) {
    ui::Context& ui = app.ui;
    const ui::theme::Palette& palette = ui.palette;
    const ui::Painter p{ui};
    const double innerWidth = width - 2 * margin;
    ui::draw::input(ui, ui.surface, queryField, pane.query, placeholder,
                    {margin, fieldTop, std::max(innerWidth, 1.0), fieldHeight});

    const std::vector<std::size_t> rows = matches(app, pane.query);
    if (rows.empty()) {
        text(p, ui::Font::sans, palette.secondaryText,
             command::trim(pane.query).empty() ? emptyHint : noMatches, margin, hintTop, innerWidth,
             nameSize);
        return;
    }
    const double keyColumn = std::min(keyWidth, width * 0.35);
    const double nameX = margin + keyColumn;
    const double nameWidth = std::max(width - nameX - classWidth - 2 * margin, 20.0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double top = listTop + static_cast<double>(i) * rowHeight;
        if (top + rowHeight > height) break;
        const securities::Symbol& record = app.registry.record(rows[i]);
        const std::string key = securities::marketKey(app.registry, record);
        const ui::ActionId action = firstRow + static_cast<ui::ActionId>(i);
        ui::draw::buttonFace(ui, action, ui::draw::ButtonState::normal,
                             {rowInset, top, width - margin, rowHeight - rowGap});
        const double textY =
            top + (rowHeight - rowGap - p.lineHeight(ui::Font::mono, ui::Weight::regular, keySize)) / 2;
        text(p, ui::Font::mono, palette.accent, key, margin, textY, keyColumn - keyGap, keySize);
        text(p, ui::Font::sans, palette.text, record.name, nameX, textY, nameWidth, nameSize);
        text(p, ui::Font::sans, palette.mutedText, className(record.securityClass),
             width - margin - classWidth, textY, classWidth, nameSize - 1);
        if (i + 1 < rows.size())
            p.line(palette.subtleFill, margin, top + rowHeight - 1, width - margin, top + rowHeight - 1,
                   separatorWidth);
        ui::draw::button(ui, ui.surface, action, key, ui::style::none,
                         {rowInset, top, width - margin, rowHeight - rowGap});
    }
}

std::optional<base::Result<void>> action(App& app, ui::ActionId local) {
    if (local < firstRow || local >= firstRow + static_cast<ui::ActionId>(maxRows)) return std::nullopt;
    workspace::Pane* pane = pane_actions::focusedBoundPane(app);
    if (!pane || pane->kind != workspace::PaneKind::search) return std::nullopt;
    const std::vector<std::size_t> rows = matches(app, pane->query);
    const auto row = static_cast<std::size_t>(local - firstRow);
    if (row >= rows.size()) return base::Result<void>{};
    // The security's own command text, so that a key that is also a function word opens it.
    return commands::execute(app, command::securityCommand(app.registry, rows[row]));
}

bool input(App& app, ui::PaneId owner, ui::ActionId local, std::string_view text) {
    if (local != queryField) return false;
    workspace::Pane* pane = pane_actions::paneForId(app, owner);
    if (!pane || pane->kind != workspace::PaneKind::search) return false;
    if (const base::Result<void> set = pane->setQuery(text); !set) {
        app.status.show(set.error());
    } else {
        app.panes.bound.listOffset = 0;
    }
    persistence::savePreferences(app);
    kesto_redraw();
    return true;
}

base::Result<void> setQueryField(App& app, std::string_view, std::string_view value) {
    workspace::Pane* pane = pane_actions::focusedBoundPane(app);
    if (!pane || pane->kind != workspace::PaneKind::search) return base::fail(base::Error::SearchNotVisible);
    TRY(pane->setQuery(value));
    app.panes.bound.listOffset = 0;
    return {};
}

} // namespace app::search_pane
