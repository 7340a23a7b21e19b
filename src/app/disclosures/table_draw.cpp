#include "app/disclosures/table_draw.hpp"

#include "app/disclosures/actions.hpp"
#include "app/disclosures/panes_draw.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/text_fit.hpp"

#include "base/clock_units.hpp"
#include "base/utf8.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace app::congress_paint {
namespace {

using action_range::CongressPane;
using congress_ui::CongressView;
using congress_ui::Live;

constexpr double columnGap = 8;
constexpr double rowHeight = congress_ui::rowHeight;
constexpr std::int64_t lateLagSeconds = 3'974'400; // 46 days
constexpr std::size_t maxTickerMessageBytes = 128;
// The row of column heads: its fill's height and how far its labels sit below the fill's top; and
// the top of an empty view's message below the header.
constexpr double headsFill = 19, headsTextDrop = 2, emptyTextTop = 30;
// A cell's text is cut to this many bytes before it is drawn; a menu's labels longer than the
// native menu takes are not given.
constexpr std::size_t maxCellBytes = 1023, maxMenuBytes = 1024;
// A button's label keeps this much of its width clear, half on either side.
constexpr double buttonLabelRoom = 12;
// The texts cut to their column, in characters: a trade's politician, owner and asset, and the
// directory's name.
constexpr std::size_t politicianChars = 22, ownerChars = 8, assetChars = 40, nameChars = 24;
// A button whose label is short is this wide, and a longer one is the label and this much.
constexpr double minButtonWidth = 40, buttonPadding = 20;

constexpr std::array<std::string_view, 3> politicianMenu{"Open Profile", "Track Filings",
                                                         "Copy Disclosure Link"};

constexpr ui::Color32 democratDark = 0x79adffff;
constexpr ui::Color32 democratLight = 0x1d62baff;
constexpr ui::Color32 independentDark = 0xc8a2ffff;
constexpr ui::Color32 independentLight = 0x7f36b8ff;

enum class Col : std::uint8_t {
    filed,
    traded,
    lag,
    politician,
    party,
    chamber,
    type,
    ticker,
    amount,
    ret,
    owner,
    asset,
    track,
    name,
    partyLetter,
    state,
    chamberName,
    trades,
    lastFiled,
    time,
    alertName,
    message,
};

struct Column {
    Col id;
    std::string_view label;
    double chars; // width in widths of "M"
};

constexpr std::array<Column, 12> tradeColumns{{
    {Col::filed, "FILED", 8},
    {Col::traded, "TRADED", 8},
    {Col::lag, "LAG", 4},
    {Col::politician, "POLITICIAN", politicianChars},
    {Col::party, "PTY", 4},
    {Col::chamber, "C", 1},
    {Col::type, "TYPE", 4},
    {Col::ticker, "TICKER", 6},
    {Col::amount, "AMOUNT", 13},
    {Col::ret, "RETURN", 7},
    {Col::owner, "OWNER", ownerChars},
    {Col::asset, "ASSET", assetChars},
}};
constexpr std::array<Column, 7> directoryColumns{{
    {Col::track, "TRK", 3},
    {Col::name, "POLITICIAN", nameChars},
    {Col::partyLetter, "PTY", 4},
    {Col::state, "ST", 3},
    {Col::chamberName, "CH", 7},
    {Col::trades, "TRADES", 6},
    {Col::lastFiled, "LAST FILED", 10},
}};
constexpr std::array<Column, 3> alertColumns{{
    {Col::time, "TIME", 18},
    {Col::alertName, "POLITICIAN", 24},
    {Col::message, "MESSAGE", 70},
}};

struct Placed {
    Col id;
    std::string_view label;
    double x;
    double w;
};

bool shown(const Live& st, Col id) {
    if (st.view == CongressView::profile)
        return id != Col::politician && id != Col::party && id != Col::chamber;
    if (id == Col::ret) return false;
    if (id == Col::ticker) return !st.filter.ticker;
    return true;
}

std::vector<Placed> layout(const Live& st, double cw, double& contentWidth) {
    std::span<const Column> columns;
    switch (st.view) {
    case CongressView::directory:
        columns = directoryColumns;
        break;
    case CongressView::alerts:
        columns = alertColumns;
        break;
    default:
        columns = tradeColumns;
        break;
    }
    std::vector<Placed> placed;
    double x = inset - st.horizontalOffset;
    double total = 2.0 * inset;
    for (const Column& c : columns) {
        if (!shown(st, c.id)) continue;
        const double w = c.chars * cw;
        placed.push_back({c.id, c.label, x, w});
        x += w + columnGap;
        total += w + columnGap;
    }
    contentWidth = total;
    return placed;
}

std::string_view partyLetter(congress::Party party) { return congress::partyText(party); }

struct Cell {
    std::string text;
    ui::Color32 color;
};

std::string returnText(const congress::profile::Model* model, std::int64_t trade, bool& found,
                       double& value) {
    found = false;
    if (!model || !model->statistics) return "n/a";
    const auto& returns = model->statistics->returns;
    const auto r = std::ranges::find(returns, trade, &congress::profile::TradeReturn::tradeId);
    if (r == returns.end()) return "n/a";
    found = true;
    value = r->value;
    return fmt::format("{}{:.1f}%", r->value >= 0 ? "+" : "", r->value * percent);
}

Cell tradeCell(const Painter& p, const Live& st, const congress::TradeRow& row, Col id) {
    const auto& pal = p.palette;
    switch (id) {
    case Col::filed:
        return {congress_draw::dateText(row.filedDate), pal.secondaryText};
    case Col::traded:
        return {congress_draw::dateText(row.txDate), pal.text};
    case Col::lag: {
        const std::int64_t lag = row.filedTimestamp - row.txTimestamp;
        if (row.filedTimestamp == 0 || row.txTimestamp == 0) return {"-", pal.secondaryText};
        return {fmt::format("{}d", lag / base::clock_units::secondsPerDay),
                lag >= lateLagSeconds ? pal.negative : pal.secondaryText};
    }
    case Col::politician:
        return {congress_draw::shortText(row.politicianName, politicianChars), p.partyColor(row.party)};
    case Col::party:
        return {fmt::format("{}-{}", partyLetter(row.party), row.state.value_or("")),
                p.partyColor(row.party)};
    case Col::chamber:
        return {row.chamber == congress::Chamber::senate ? "S" : "H", pal.secondaryText};
    case Col::type:
        switch (row.side) {
        case congress::TxType::purchase:
            return {"BUY", pal.positive};
        case congress::TxType::sale:
            return {"SELL", pal.negative};
        case congress::TxType::salePartial:
            return {"SL-P", pal.negative};
        case congress::TxType::exchange:
            return {"EXCH", pal.secondaryText};
        case congress::TxType::other:
            return {"OTHR", pal.secondaryText};
        }
        return {"OTHR", pal.secondaryText};
    case Col::ticker:
        return {row.ticker.value_or("-"), pal.accent};
    case Col::amount:
        return {congress_draw::amountText(row.amount), pal.text};
    case Col::ret: {
        bool found = false;
        double value = 0;
        std::string text = returnText(st.profile ? &*st.profile : nullptr, row.id, found, value);
        return {std::move(text), !found ? pal.secondaryText : value >= 0 ? pal.positive : pal.negative};
    }
    case Col::owner:
        return {row.owner ? congress_draw::shortText(*row.owner, ownerChars) : std::string{"Self"},
                pal.secondaryText};
    case Col::asset:
        return {congress_draw::shortText(row.assetName, assetChars), pal.secondaryText};
    default:
        return {{}, pal.text};
    }
}

Cell directoryCell(const Painter& p, const congress::PoliticianSummary& row, Col id) {
    const auto& pal = p.palette;
    switch (id) {
    case Col::track:
        return {row.tracked ? "\u2605" : "\u2606", pal.accent};
    case Col::name:
        return {congress_draw::shortText(row.name, nameChars), p.partyColor(row.party)};
    case Col::partyLetter:
        return {std::string{partyLetter(row.party)}, p.partyColor(row.party)};
    case Col::state:
        return {row.state.value_or(""), pal.text};
    case Col::chamberName:
        return {std::string{congress::chamberText(row.chamber)}, pal.secondaryText};
    case Col::trades:
        return {fmt::format("{}", row.tradeCount), pal.secondaryText};
    case Col::lastFiled:
        return {row.lastFiled.value_or(""), pal.secondaryText};
    default:
        return {{}, pal.text};
    }
}

Cell alertCell(const Painter& p, const congress::Alert& row, Col id) {
    const auto& pal = p.palette;
    switch (id) {
    case Col::time:
        return {congress_draw::alertTime(row.createdAt), row.seen ? pal.secondaryText : pal.accent};
    case Col::alertName:
        return {row.politicianName, pal.text};
    case Col::message:
        return {row.message, row.seen ? pal.secondaryText : pal.text};
    default:
        return {{}, pal.text};
    }
}

void monoCell(const Painter& p, const Cell& cell, double x, double y, double w) {
    if (cell.text.empty()) return;
    p.clip({x, y, std::max(w, 0.0), rowHeight});
    p.text(ui::Font::mono, ui::Weight::regular, cell.color, base::utf8::cut(cell.text, maxCellBytes), x, y,
           textSize);
    p.unclip();
}

// A cell whose value must be read whole, such as a lag of more than three digits in its
// four-character column: the text shrinks to the column instead of losing its unit.
void fittedCell(const Painter& p, const Cell& cell, double x, double y, double w) {
    if (cell.text.empty()) return;
    const std::string_view text = base::utf8::cut(cell.text, maxCellBytes);
    const double natural = p.width(ui::Font::mono, ui::Weight::regular, text, textSize);
    const double size = natural > w && natural > 0 ? textSize * std::max(w, 0.0) / natural : textSize;
    p.clip({x, y, std::max(w, 0.0), rowHeight});
    p.text(ui::Font::mono, ui::Weight::regular, cell.color, text, x, y + (textSize - size) / 2.0, size);
    p.unclip();
}

std::string labelsJson(std::span<const std::string_view> labels) {
    json::Writer w;
    w.beginArray();
    for (const std::string_view label : labels) w.string(label);
    w.endArray();
    return w.take();
}

void tradeControls(Painter& p, const congress::TradeRow& row, std::int32_t i, const std::vector<Placed>& cols,
                   double y) {
    for (const Placed& c : cols) {
        const ui::Rect r{c.x, y, c.w, rowHeight};
        if (c.id == Col::filed) {
            p.control(action_range::id(CongressPane::tradeSource) + i, "Open disclosure source", r);
        } else if (c.id == Col::politician) {
            if (p.control(action_range::id(CongressPane::tradePolitician) + i, row.politicianName, r))
                p.menu(action_range::id(CongressPane::tradePolitician) + i, labelsJson(politicianMenu));
        } else if (c.id == Col::ticker && row.ticker) {
            if (p.control(action_range::id(CongressPane::tradeTicker) + i, *row.ticker, r)) {
                const std::string who = "Who in Congress Traded " + *row.ticker;
                const std::string items =
                    labelsJson(std::array<std::string_view, 3>{"Open Chart", who, "Add to Watchlist"});
                p.menu(action_range::id(CongressPane::tradeTicker) + i,
                       items.size() <= maxMenuBytes ? std::string_view{items} : std::string_view{"[]"});
                p.tip(action_range::id(CongressPane::tradeTicker) + i,
                      "Click: chart \u00b7 right-click: more");
            }
        }
    }
}

std::string emptyText(const Live& st) {
    switch (st.view) {
    case CongressView::directory:
        return "No politicians match this search.";
    case CongressView::alerts:
        return "Follow politicians to see new filing alerts here.";
    case CongressView::profile:
        return "No disclosed trades for this politician.";
    case CongressView::feed:
        break;
    }
    if (st.filter.ticker) {
        std::string text = "No congressional trades disclosed for " + *st.filter.ticker + ".";
        return text.size() > maxTickerMessageBytes ? std::string{"No disclosures."} : text;
    }
    if (st.stats.trades == 0) return "No disclosures yet. Import or refresh real House/Senate filings.";
    return "No disclosures match these filters.";
}

} // namespace

Painter::Painter(App& a, Live& s) : app(a), state(s), palette(a.ui.palette), view_(a.ui) {}

void Painter::text(ui::Font font, ui::Weight weight, ui::Color32 color, std::string_view text, double x,
                   double y, double size, double maxWidth) const {
    if (maxWidth <= 0) return;
    const ui::Painter content = view_.shifted(-scroll_);
    if (maxWidth < unbounded) {
        content.text(font, weight, color,
                     ui::draw::elided(text, weight, font == ui::Font::mono, size, maxWidth), x, y, size);
    } else {
        content.text(font, weight, color, text, x, y, size);
    }
}

double Painter::width(ui::Font font, ui::Weight weight, std::string_view text, double size) const {
    return view_.width(font, weight, text, size);
}

void Painter::fill(ui::Color32 color, ui::Rect r, double radius) const {
    view_.shifted(-scroll_).fill(color, r, radius);
}

void Painter::clip(ui::Rect r) const { view_.clip({r.x, r.y, std::max(r.w, 0.0), std::max(r.h, 0.0)}); }
void Painter::unclip() const { view_.unclip(); }

void Painter::setBand(double scroll, double top, double bottom) {
    scroll_ = scroll;
    bandTop_ = top;
    bandBottom_ = bottom;
}

bool Painter::control(std::int32_t action, std::string_view label, ui::Rect r, bool header,
                      std::uint8_t style) const {
    const double top = r.y - scroll_;
    if (r.w <= 0 || top < (header ? 0 : bandTop_) || top + r.h > bandBottom_) return false;
    ui::draw::button(app.ui, ui::surface::workspace, action, label, style, {r.x, top, r.w, r.h});
    return true;
}

void Painter::tip(std::int32_t action, std::string_view text) const {
    const ui::draw::ControlTarget target = ui::draw::controlTarget(app.ui, ui::surface::workspace, action);
    const std::string owned{text};
    kesto_control_tip(target.surface, target.action, owned.c_str());
}

void Painter::menu(std::int32_t action, std::string_view labelsJson) const {
    const ui::draw::ControlTarget target = ui::draw::controlTarget(app.ui, ui::surface::workspace, action);
    const std::string owned{labelsJson};
    kesto_control_menu(target.surface, target.action, owned.c_str());
}

void Painter::input(std::int32_t action, std::string_view text, std::string_view placeholder,
                    ui::Rect r) const {
    const double top = r.y - scroll_;
    if (r.w <= 0 || top < 0 || top + r.h > bandBottom_) return;
    ui::draw::input(app.ui, ui::surface::workspace, action, text, placeholder, {r.x, top, r.w, r.h});
}

void Painter::button(std::int32_t action, std::string_view label, bool active, double x, double y,
                     double w) const {
    const ui::Rect r{x, y, w, controlHeight};
    const double shift = ui::draw::buttonFace(
        app.ui, action, active ? ui::draw::ButtonState::selected : ui::draw::ButtonState::normal,
        {x, y - scroll_, w, controlHeight});
    const double lw = std::min(width(ui::Font::sans, ui::Weight::medium, label, labelSize),
                               std::max(w - buttonLabelRoom, 0.0));
    const double th = view_.lineHeight(ui::Font::sans, ui::Weight::medium, labelSize);
    text(ui::Font::sans, ui::Weight::medium, active ? palette.accent : palette.text, label,
         x + (w - lw) / 2.0, y + (controlHeight - th) / 2.0 + shift, labelSize,
         std::max(w - buttonLabelRoom, 0.0));
    control(action, label, r, true, active ? ui::style::selected : ui::style::none);
}

double Painter::buttonWidth(std::string_view label) const {
    return std::max(width(ui::Font::sans, ui::Weight::medium, label, labelSize) + buttonPadding,
                    minButtonWidth);
}

double Painter::statLabels(std::span<const std::string> labels, bool paint, double paneWidth, double x,
                           double y) const {
    for (const std::string& label : labels) {
        const double w = width(ui::Font::mono, ui::Weight::regular, label, textSize);
        if (x + w > paneWidth - inset && x > inset) {
            x = inset;
            y += statPitch;
        }
        if (paint)
            text(ui::Font::mono, ui::Weight::regular, palette.text, label, x, y, textSize,
                 paneWidth - x - inset);
        x += w + statGap;
    }
    return y + statBelow;
}

void Painter::scrollbar(ui::ScrollbarKind kind, ui::Axis axis, ui::Rect r, double offset, double maximum,
                        double extent) const {
    ui::draw::scrollbar(app.ui, kind, axis, palette.mutedText, r, offset, maximum, extent);
}

ui::Color32 Painter::partyColor(congress::Party party) const {
    switch (party) {
    case congress::Party::democrat:
        return palette.dark ? democratDark : democratLight;
    case congress::Party::independent:
        return palette.dark ? independentDark : independentLight;
    case congress::Party::republican:
        return palette.negative;
    case congress::Party::unknown:
        break;
    }
    return palette.secondaryText;
}

void drawTable(Painter& p, App&, Live& st, Part part, double width, double headerHeight) {
    const double cw = p.width(ui::Font::mono, ui::Weight::regular, "M", textSize);
    double contentWidth = 0;
    const std::vector<Placed> cols = layout(st, cw, contentWidth);
    if (st.view == CongressView::alerts) contentWidth = std::max(contentWidth, width);
    st.contentWidth = contentWidth;
    const double maxHorizontal = std::max(contentWidth - width + 2.0 * inset, 0.0);
    if (st.horizontalOffset > maxHorizontal) {
        st.horizontalOffset = maxHorizontal;
    }
    const double t = headerHeight + headsHeight;
    if (part != Part::rows) {
        p.fill(p.palette.subtleFill, {0, headerHeight, width, headsFill});
        for (const Placed& c : cols)
            monoCell(p, {std::string{c.label}, p.palette.accent}, c.x, headerHeight + headsTextDrop, c.w);
    }
    if (part == Part::header) return;

    const std::size_t limit = std::min<std::size_t>(static_cast<std::size_t>(st.rowsPerPage + rowsBeyondPage),
                                                    congress_ui::maxDrawnRows);
    const auto visible = [&](double y) { return y + rowHeight >= 0; };
    std::size_t rows = 0;
    switch (st.view) {
    case CongressView::feed:
    case CongressView::profile:
        for (std::size_t i = 0; i < st.trades.size() && i < limit; ++i, ++rows) {
            const congress::TradeRow& row = st.trades[i];
            st.drawnIds.push_back(row.id);
            const double y =
                t + static_cast<double>(st.windowStart + static_cast<std::int64_t>(i)) * rowHeight;
            if (!visible(y)) continue;
            for (const Placed& c : cols)
                (c.id == Col::lag ? fittedCell : monoCell)(p, tradeCell(p, st, row, c.id), c.x, y, c.w);
            tradeControls(p, row, static_cast<std::int32_t>(i), cols, y);
        }
        break;
    case CongressView::directory:
        for (std::size_t i = 0;
             static_cast<std::size_t>(st.windowStart) + i < st.directory.size() && i < limit; ++i, ++rows) {
            const congress::PoliticianSummary& row =
                st.politicians[st.directory[static_cast<std::size_t>(st.windowStart) + i]];
            st.drawnIds.push_back(row.id);
            const double y =
                t + static_cast<double>(st.windowStart + static_cast<std::int64_t>(i)) * rowHeight;
            for (const Placed& c : cols) {
                monoCell(p, directoryCell(p, row, c.id), c.x, y, c.w);
                const ui::Rect r{c.x, y, c.w, rowHeight};
                if (c.id == Col::track)
                    p.control(action_range::id(CongressPane::directoryTrack) + static_cast<std::int32_t>(i),
                              row.tracked ? "Stop tracking politician" : "Track politician", r);
                if (c.id == Col::name)
                    p.control(action_range::id(CongressPane::directoryName) + static_cast<std::int32_t>(i),
                              row.name, r);
            }
        }
        break;
    case CongressView::alerts:
        for (std::size_t i = 0; i < st.alerts.size() && i < limit; ++i, ++rows) {
            const congress::Alert& row = st.alerts[i];
            st.drawnIds.push_back(row.id);
            const double y =
                t + static_cast<double>(st.windowStart + static_cast<std::int64_t>(i)) * rowHeight;
            for (const Placed& c : cols) {
                monoCell(p, alertCell(p, row, c.id), c.x, y, c.w);
                if (c.id == Col::alertName)
                    p.control(action_range::id(CongressPane::alertName) + static_cast<std::int32_t>(i),
                              row.politicianName, {c.x, y, c.w, rowHeight});
            }
        }
        break;
    }
    if (rows == 0) {
        const std::string text = emptyText(st);
        const double y = headerHeight + emptyTextTop;
        if (st.view != CongressView::alerts) {
            p.text(ui::Font::sans, ui::Weight::regular, p.palette.secondaryText, text, inset, y, textSize,
                   width - 2.0 * inset);
            return;
        }
        // The alerts' guidance is a sentence and is wrapped, not cut, on a narrow pane.
        const std::vector<std::string> lines =
            ui::text_fit::wrapLines(text, width - 2.0 * inset, [&p](const std::string& line) {
                return p.width(ui::Font::sans, ui::Weight::regular, line, textSize);
            });
        for (std::size_t i = 0; i < lines.size(); ++i)
            p.text(ui::Font::sans, ui::Weight::regular, p.palette.secondaryText, lines[i], inset,
                   y + static_cast<double>(i) * congress_ui::rowHeight, textSize, width - 2.0 * inset);
    }
}

} // namespace app::congress_paint
