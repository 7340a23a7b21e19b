#include "settings/help_draw.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "settings/shortcut_catalogue.hpp"
#include "settings/shortcut_draw.hpp"
#include "ui/draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace settings::help_ui {
namespace {

struct Row {
    std::string_view examples;
    std::string_view description;
};

struct Section {
    std::string_view title;
    std::span<const Row> rows;
    std::string_view note;
};

constexpr std::array securities{
    Row{"AAPL|AAPL US EQUITY", "US equities and ETFs"},    Row{"SPX INDEX", "Indices"},
    Row{"BTCUSD CRNCY|EURUSD CRNCY", "Crypto and FX"},     Row{"US10Y GOVT", "US Treasury yields"},
    Row{"CL1 CMDTY|GC1 CMDTY", "Futures and commodities"}, Row{"SECF gold", "Search securities"},
};
constexpr std::array panels{
    Row{"WEI", "World markets overview"},
    Row{"GC", "US Treasury yield curve"},
    Row{"N|AAPL CN", "News headlines for a security"},
    Row{"OB|ETHUSD OB", "Open a dedicated streaming order book"},
    Row{"TAPE|BTCUSD TAPE", "Live executed trades with pause and scroll"},
    Row{"OMON|OPTIONS", "Derive options markets, IV and Greeks"},
    Row{"MHEAT|RADAR|FUNDING", "Live market tiles, activity and funding/OI histories"},
    Row{"VOLMAP", "Options volatility by strike/expiry and live skew"},
    Row{"CONG|NVDA CONG", "Congress trades feed / who traded a ticker"},
    Row{"POL|POL TOLVANE|TRACK TOLVANE", "Politicians, profiles and alerts"},
    Row{"WL|WL ADD SOLUSD CRNCY", "Watchlist"},
    Row{"PREFS", "Settings: theme, fonts, density, hotkeys and layouts"},
};
constexpr std::array account{
    Row{"PORT|F7", "Portfolio value, cash, P&L, allocation and holdings in the active account mode"},
    Row{"ACCT", "Wallet settings and venue collateral"},
    Row{"POS|F8|AAPL POS", "Venue positions, margin and liquidation prices"},
    Row{"ORD|F9|AAPL ORD", "Venue open orders"},
    Row{"ACTV", "Account activity"},
    Row{"PORT REFRESH", "Refresh quotes and account view"},
    Row{"PORT CONNECT|PORT SETUP", "Connect a crypto wallet or manage trading agents"},
};
constexpr std::array trading{
    Row{"MODE TESTNET|MODE LIVE", "Virtual testnet collateral or Live markets"},
    Row{"BUY BTC 0.001|SELL ETH 0.01", "Prefill an order ticket in the active account mode"},
    Row{"CRYPTO BTC", "Open venue markets"},
    Row{"ORD CANCEL <order-id>", "Review a venue order cancellation"},
    Row{"WALLETS", "Connect a wallet or select an environment"},
    Row{"TRADE|PORT", "Open an order ticket"},
};
constexpr std::array charts{
    Row{"1|5|1H|D|1W", "Interval"},
    Row{"1D|5D|YTD|1Y|ALL", "Quick range"},
    Row{"CANDLE|BAR|LINE|AREA|LOG", "Chart type and log scale"},
    Row{"SMA 50|EMA 20|BB 20 2|RSI|MACD|VWAP", "Toggle indicators; CLEAR removes all"},
    Row{"HEATMAP|VPROFILE|DELTA", "Observed liquidity, session volume and cumulative delta"},
    Row{"FOOTPRINT", "Executed buy/sell size at each candle price"},
    Row{"CMP MSFT", "Compare, rebased to the main symbol"},
    Row{"TL|HL|VL|FIB|MAGNET", "Drawing tools and snapping"},
};
constexpr std::array workspace{
    Row{"NEW BOOK|NEW NEWS AAPL", "Add a panel beside the focused one"},
    Row{"SPLIT|SPLIT DOWN NEWS", "Split the focused pane"},
    Row{"POP", "Pop the pane into its own window; close it to dock back"},
    Row{"LINK BLUE|LINK OFF", "Colour link group: one security drives linked panes"},
    Row{"TITLE Desk|CLOSE", "Rename or close the focused tab"},
    Row{"SIDEBAR RIGHT|SIDEBAR LEFT|SIDEBAR",
        "Move the sidebar or show/hide it; also available in the View menu"},
    Row{"THEME DARK|THEME LIGHT|THEME NEXT", "Switch between dark and light; Ctrl+Alt+T cycles"},
    Row{"PREFS", "Adjust density, interface font and data font"},
};
constexpr std::array layouts{
    Row{"LAYOUT Macro", "Switch to a saved layout"},
    Row{"LAYOUT SAVE|LAYOUT SAVE Desk", "Save, or save as a new name"},
    Row{"LAYOUT NEW Rates", "Start a new layout"},
    Row{"LAYOUT RENAME|LAYOUT DUP|LAYOUT DEL", "Rename, duplicate or delete"},
    Row{"LAYOUT EXPORT|LAYOUT IMPORT ~/x.json", "Share layouts as JSON"},
    Row{"LAYOUT THEME ON|LAYOUT THEME OFF", "Remember this layout's dark or light mode"},
    Row{"LAYOUT 1|2|2H|3|4|6", "Preset grids; panels are kept as tabs"},
};

constexpr std::array<Section, 7> sections{{
    {"Securities", securities, {}},
    {"Panels", panels, {}},
    {"Crypto account", account, {}},
    {"Trading", trading, {}},
    {"Charts", charts,
     "Wheel zooms, drag pans, drag an axis to stretch, double-click resets. Right-click for the chart menu."},
    {"Workspace", workspace,
     "Drag a tab or a pane's empty header onto another pane: the compass centre adds a tab, arrows split. "
     "Drop at a window edge to split there. Drag dividers to resize; double-click to equalise."},
    {"Saved layouts", layouts, {}},
}};

constexpr std::string_view intro =
    "Type anywhere to start a command: <SECURITY> [<FUNCTION>] then Enter (<GO>). Matches across every "
    "asset class appear as you type; Up/Down selects, Tab completes.";
constexpr std::string_view shortcutsTitle = "Keyboard shortcuts";
constexpr std::string_view shortcutsExplanation =
    "Click a binding to record a new shortcut. Esc cancels recording. Reset restores one default; Clear "
    "removes a binding.";
constexpr std::string_view searchPlaceholder = "Search shortcuts";
constexpr std::string_view restoreLabel = "Restore defaults";
constexpr std::string_view resetLabel = "Reset";
constexpr std::string_view clearLabel = "Clear";
constexpr std::string_view unboundText = "Unbound";
constexpr std::string_view noMatches = "No matching shortcuts.";
constexpr std::string_view closingNote =
    "Ctrl/Super/Alt shortcuts also work while typing. Plain letters start commands; use panel shortcuts such "
    "as Ctrl+1 rather than single letters.";
constexpr std::string_view dataTitle = "Data";
constexpr std::string_view dataParagraph =
    "Charts, watchlists and order books: Hyperliquid public REST and WebSocket, Live by default. "
    "Trading: Hyperliquid perpetuals and Derive perpetuals/options, Testnet by default. "
    "Data and trading environments are separate and labeled. "
    "Equity charts show venue equity perpetuals. "
    "News: Yahoo and CoinDesk. "
    "Yield curve: the US Treasury's official daily par yield curve, with FRED research series as the "
    "fallback. "
    "Congress: Senate eFD and House Clerk disclosures. "
    "Provider errors retain the last source-labelled data. "
    "QIV_KESTO_OFFLINE=1 uses clearly labelled samples; congressional records are never simulated.";

constexpr std::array<std::string_view, 6> groupOrder{group::newPanels, group::panels,  group::trading,
                                                     group::workspace, group::layouts, group::chart};

// Palette entries used here.
enum class Tone { text, secondary, muted, accent };

constexpr double margin = 18;
constexpr double bottomMargin = 10;
constexpr double wideColumns = 600;
constexpr double examplesWidth = 290;
constexpr double descriptionX = 326;
constexpr double wideSearch = 500;
constexpr double rowButtonWidth = 56;
constexpr double searchHeight = 27;
constexpr std::size_t measureBufferBytes = 1023;
constexpr std::size_t labelBufferBytes = 128;
constexpr double bytesWidth = 8;

// Text sizes: section titles, body text, the example chips and the shortcut groups' headings.
constexpr double titleSize = 13;
constexpr double bodySize = 12;
constexpr double chipTextSize = 11;
constexpr double groupSize = 11;
constexpr double buttonTextSize = 10;

// Vertical rhythm: a section title has this space above and below it, a row its top and bottom
// space, a paragraph the gap after it.
constexpr double titleTop = 18;
constexpr double titleBottom = 5;
constexpr double rowTop = 5;
constexpr double rowBottom = 10;
constexpr double noteGap = 6;
constexpr double paragraphGap = 8;
constexpr double groupBottom = 11;
constexpr double closingGap = 10;
constexpr double introTop = 54;
constexpr double pageBottom = 24;

// An example chip: its text inset on each side and from the top, and the gaps between chips.
constexpr double chipInset = 6;
constexpr double chipTextTop = 3;
constexpr double chipVerticalPadding = 6;
constexpr double chipRadius = 3;
constexpr double chipGap = 5;
constexpr double chipLineGap = 4;
constexpr double minChipLineHeight = 21;
// Narrow, a row's description goes under its chips; wide, right of them to the page's margin.
constexpr double narrowDescriptionGap = 3;
constexpr double describedRight = descriptionX + margin;
// A divider under every second row.
constexpr std::size_t rowsPerDivider = 2;

// A shortcut's row, wide: the label, then from the right margin Clear, Reset and the shortcut's
// field; narrow, each under the one before.
constexpr double rowButtonGap = 4;
constexpr double clearRight = margin + rowButtonWidth;
constexpr double resetRight = clearRight + rowButtonGap + rowButtonWidth;
constexpr double narrowClearX = margin + rowButtonWidth + rowButtonGap;
constexpr double wideControlWidth = 208;
constexpr double controlButtonsGap = 8;
constexpr double wideControlRight = resetRight + controlButtonsGap + wideControlWidth;
constexpr double labelControlGap = 12;
constexpr double wideLabelRight = wideControlRight + labelControlGap + margin;
constexpr double narrowControlGap = 7;
constexpr double narrowButtonsGap = 5;
constexpr double wideControlPadding = 8;
constexpr double narrowRowPadding = 44;
constexpr double dividerRise = 2;

// The search field with Restore defaults right of it, or under it when narrow.
constexpr double restoreWidth = 185;
constexpr double searchRestoreGap = 8;
constexpr double narrowRestoreTop = 33;
constexpr double wideSearchRowHeight = 39;
constexpr double narrowSearchRowHeight = 72;

constexpr double buttonTextInset = 6;

ui::Color32 colour(const Canvas& canvas, Tone tone) {
    const ui::theme::Palette& p = canvas.context->palette;
    switch (tone) {
    case Tone::text:
        return p.text;
    case Tone::secondary:
        return p.secondaryText;
    case Tone::muted:
        return p.mutedText;
    case Tone::accent:
        return p.accent;
    }
    return p.text;
}

double measure(std::string_view text, bool mono, double size) {
    if (text.size() >= measureBufferBytes) return bytesWidth * static_cast<double>(text.size());
    const std::string owned{text};
    return ::kesto_text_width(0, mono ? 1 : 0, owned.c_str(), size);
}

// Pieces are drawn when any part of them is inside the body's visible band.
bool visible(const Canvas& c, double y, double h) {
    return y - c.scroll + h >= bodyTop && y - c.scroll < c.height - bottomMargin;
}
// Controls are drawn only when they fit the band whole.
bool wholeVisible(const Canvas& c, double y, double h) {
    return y - c.scroll >= bodyTop && y - c.scroll + h <= c.height - bottomMargin;
}

// The longest prefix of whole characters of `rest` that fits, at least its first character.
std::size_t characterBreak(std::string_view rest, bool mono, double maxWidth, double size) {
    std::size_t best = 0;
    for (std::size_t end = 1; end <= rest.size(); ++end) {
        if (end < rest.size() && base::utf8::continuation(rest[end])) continue;
        if (measure(rest.substr(0, end), mono, size) > maxWidth) break;
        best = end;
    }
    if (best > 0) return best;
    std::size_t first = 1;
    while (first < rest.size() && base::utf8::continuation(rest[first])) ++first;
    return first;
}

// Lays out (and draws) one row's examples as chips in a column; answers the chips' height.
double chips(const Canvas& c, std::string_view examples, double top, double columnWidth) {
    const double right = margin + columnWidth;
    double x = margin;
    double lineTop = top;
    double lineHeight = 0;
    bool first = true;
    std::size_t start = 0;
    while (start <= examples.size()) {
        const std::size_t bar = std::min(examples.find('|', start), examples.size());
        const std::string_view part = examples.substr(start, bar - start);
        start = bar + 1;
        const double width = std::min(columnWidth, measure(part, true, chipTextSize) + 2.0 * chipInset);
        if (!first && x + width > right) {
            lineTop += std::max(lineHeight, minChipLineHeight) + chipLineGap;
            x = margin;
            lineHeight = 0;
        }
        const double textHeight =
            c.wrap(part, true, colour(c, Tone::accent), x + chipInset, lineTop + chipTextTop,
                   std::max(width - 2.0 * chipInset, 1.0), chipTextSize);
        const double chipHeight = textHeight + chipVerticalPadding;
        if (c.draw && visible(c, lineTop, chipHeight)) {
            const double s = c.context->verticalScale;
            ::kesto_stroke(c.context->palette.separator, x, (lineTop - c.scroll) * s, width, chipHeight * s,
                           chipRadius, 0.5);
        }
        lineHeight = std::max(lineHeight, chipHeight);
        x += width + chipGap;
        first = false;
        if (bar == examples.size()) break;
    }
    return lineTop + lineHeight - top;
}

void divider(const Canvas& c, double y, double lineWidth) {
    if (!c.draw || !visible(c, y, lineWidth)) return;
    const double s = c.context->verticalScale;
    ::kesto_line(c.context->palette.subtleFill, margin, (y - c.scroll) * s, c.width - margin,
                 (y - c.scroll) * s, lineWidth);
}

double reference(const Canvas& c, double y) {
    const double w = c.width;
    const bool wide = w >= wideColumns;
    const double column = wide ? examplesWidth : w - 2.0 * margin;
    const double describedWidth = wide ? w - describedRight : w - 2.0 * margin;
    for (const Section& section : sections) {
        y = y + titleTop +
            c.wrap(section.title, true, colour(c, Tone::text), margin, y + titleTop, w - 2.0 * margin,
                   titleSize) +
            titleBottom;
        for (std::size_t i = 0; i < section.rows.size(); ++i) {
            const Row& row = section.rows[i];
            const double chipsHeight = chips(c, row.examples, y + rowTop, column);
            const double descriptionY = wide ? y + rowTop : y + rowTop + chipsHeight + narrowDescriptionGap;
            const double descriptionHeight =
                c.wrap(row.description, false, colour(c, Tone::secondary), wide ? descriptionX : margin,
                       descriptionY, describedWidth, bodySize);
            y += wide ? std::max(chipsHeight, descriptionHeight) + rowBottom
                      : chipsHeight + narrowDescriptionGap + descriptionHeight + rowBottom;
            if (i % rowsPerDivider == 1) divider(c, y - 1, 0.5);
        }
        if (!section.note.empty())
            y += c.wrap(section.note, false, colour(c, Tone::secondary), margin, y + noteGap,
                        w - 2.0 * margin, bodySize) +
                 noteGap;
    }
    return y;
}

std::string shortcutText(const Binding& binding, Result<std::string> (Chord::*format)() const) {
    if (!binding.bound) return std::string{unboundText};
    Result<std::string> text = (binding.chord.*format)();
    return text ? *std::move(text) : std::string{unboundText};
}

bool passes(std::string_view filter, const ShortcutRow& row, const Binding& binding) {
    return contains(row.label, filter) || contains(actionName(row.action), filter) ||
           contains(row.group, filter) || contains(shortcutText(binding, &Chord::format), filter) ||
           contains(shortcutText(binding, &Chord::keyCapText), filter);
}

bool hoveredBand(const Canvas& c, double top, double height) {
    const ui::HoverPoint& hover = c.context->hover;
    if (!c.draw || !hover.valid) return false;
    const double from = std::max(top - c.scroll, bodyTop);
    const double to = std::min(top - c.scroll + height, c.height - bottomMargin);
    if (to <= from) return false;
    const ui::ControlPlacement placed = ui::draw::placement(
        *c.context, c.context->surface, 0, {margin, from, c.width - 2.0 * margin, to - from});
    const ui::Rect& r = placed.rect;
    return hover.surface == placed.surface && hover.x >= r.x && hover.x < r.x + r.w && hover.y >= r.y &&
           hover.y < r.y + r.h;
}

double shortcutRow(const Canvas& c, std::size_t r, double y) {
    const double w = c.width;
    const bool wide = w >= c.wideShortcuts;
    const ShortcutRow& row = shortcutCatalogue[r];
    const Binding& binding = c.prefs->binding(row.action);
    const double s = c.context->verticalScale;
    const auto local = [r](ui::ActionId first) { return first + static_cast<ui::ActionId>(r); };

    const double labelHeight = c.wrap(row.label, false, colour(c, Tone::text), margin, y + rowTop,
                                      wide ? w - wideLabelRight : w - 2.0 * margin, bodySize);
    const std::string shown = shortcutText(binding, &Chord::keyCapText);
    const double controlX = wide ? w - wideControlRight : margin;
    const double controlY = wide ? y : y + labelHeight + narrowControlGap;
    const double controlWidth = wide ? wideControlWidth : w - 2.0 * margin;
    const double controlHeight = shortcut_ui::height(shortcut_ui::layout(shown, controlWidth), s);
    const double rowHeight = wide ? std::max(controlHeight + wideControlPadding, labelHeight + rowBottom)
                                  : labelHeight + controlHeight + narrowRowPadding;

    const ui::draw::ControlTarget target = ui::draw::controlTarget(
        *c.context, c.context->surface, local(action_range::id(Control::firstCapture)));
    const bool capturing = c.draw && ::kesto_shortcut_capture_action() == target.action;
    if (c.draw && visible(c, controlY, controlHeight))
        shortcut_ui::draw(*c.context, local(action_range::id(Control::firstCapture)), shown, capturing,
                          {.x = controlX,
                           .y = controlY - c.scroll,
                           .width = controlWidth,
                           .visibleTop = bodyTop,
                           .visibleBottom = c.height - bottomMargin});

    if (!c.draw || capturing || hoveredBand(c, y, rowHeight)) {
        const double buttonsY = wide ? controlY : controlY + controlHeight + narrowButtonsGap;
        const bool atDefault = binding.bound && binding.chord == row.defaultChord;
        if (!atDefault)
            c.button(local(action_range::id(Control::firstReset)), resetLabel, wide ? w - resetRight : margin,
                     buttonsY, rowButtonWidth);
        if (binding.bound)
            c.button(local(action_range::id(Control::firstClear)), clearLabel,
                     wide ? w - clearRight : narrowClearX, buttonsY, rowButtonWidth);
    }
    divider(c, y + rowHeight - dividerRise, 0.5);
    return rowHeight;
}

} // namespace

double shortcutEditor(const Canvas& c, double y) {
    const double w = c.width;
    y = y + titleTop +
        c.wrap(shortcutsTitle, true, colour(c, Tone::text), margin, y + titleTop, w - 2.0 * margin,
               titleSize) +
        titleBottom;
    y += c.wrap(shortcutsExplanation, false, colour(c, Tone::secondary), margin, y, w - 2.0 * margin,
                bodySize) +
         paragraphGap;

    const bool wideSearchRow = w >= wideSearch;
    if (c.draw && wholeVisible(c, y, searchHeight))
        ui::draw::input(
            *c.context, c.context->surface, action_range::id(Control::filter), c.filter, searchPlaceholder,
            {margin, y - c.scroll,
             wideSearchRow ? (w - 2.0 * margin) - (restoreWidth + searchRestoreGap) : w - 2.0 * margin,
             searchHeight});
    c.button(action_range::id(Control::restoreDefaults), restoreLabel,
             wideSearchRow ? w - (restoreWidth + margin) : margin, wideSearchRow ? y : y + narrowRestoreTop,
             std::min(w - 2.0 * margin, restoreWidth));
    y += wideSearchRow ? wideSearchRowHeight : narrowSearchRowHeight;

    bool any = false;
    for (std::string_view name : groupOrder) {
        bool headed = false;
        for (std::size_t r = 0; r < shortcutCatalogue.size(); ++r) {
            const ShortcutRow& row = shortcutCatalogue[r];
            if (row.group != name || !passes(c.filter, row, c.prefs->binding(row.action))) continue;
            if (!headed) {
                y += c.wrap(name, true, colour(c, Tone::muted), margin, y + rowTop, w - 2.0 * margin,
                            groupSize) +
                     groupBottom;
                headed = true;
            }
            y += shortcutRow(c, r, y);
            any = true;
        }
    }
    if (!any)
        y += c.wrap(noMatches, false, colour(c, Tone::secondary), margin, y, w - 2.0 * margin, bodySize) +
             paragraphGap;
    y += c.wrap(closingNote, false, colour(c, Tone::secondary), margin, y + closingGap, w - 2.0 * margin,
                bodySize) +
         closingGap;
    return y;
}

double Canvas::wrap(std::string_view text, bool mono, ui::Color32 color, double x, double y, double maxWidth,
                    double size) const {
    if (text.empty()) return 0;
    const double s = context->verticalScale;
    const double lineHeight =
        std::max(size + 5, std::ceil(::kesto_text_height(0, mono ? 1 : 0, size) / s) + 3);
    maxWidth = std::max(maxWidth, 1.0);
    std::string_view rest = text;
    int lines = 0;
    while (!rest.empty()) {
        std::size_t take = rest.size();
        if (measure(rest, mono, size) > maxWidth) {
            std::size_t best = 0;
            for (std::size_t space = rest.find(' '); space != std::string_view::npos;
                 space = rest.find(' ', space + 1)) {
                if (space == 0) continue;
                if (measure(rest.substr(0, space), mono, size) > maxWidth) break;
                best = space;
            }
            take = best > 0 ? best : characterBreak(rest, mono, maxWidth, size);
        }
        const double lineY = y + lines * lineHeight;
        if (draw && visible(*this, lineY, lineHeight)) {
            std::array<char, measureBufferBytes + 1> buffer;
            base::utf8::copyTerminated(rest.substr(0, take), buffer.data(), buffer.size());
            ::kesto_text(0, mono ? 1 : 0, color, buffer.data(), x, (lineY - scroll) * s, size);
        }
        ++lines;
        rest.remove_prefix(take);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    }
    return lines * lineHeight;
}

void Canvas::button(ui::ActionId action, std::string_view label, double x, double y, double width) const {
    if (!draw || !wholeVisible(*this, y, buttonHeight) || label.size() >= labelBufferBytes) return;
    const double s = context->verticalScale;
    const double top = y - scroll;
    const double offset =
        ui::draw::buttonFace(*context, action, ui::draw::ButtonState::normal, {x, top, width, buttonHeight});
    const std::string fitted = fitLabel(label, width - 2.0 * buttonTextInset, buttonTextSize);
    const double textTop =
        top + std::max((buttonHeight - ::kesto_text_height(0, 1, buttonTextSize) / s) / 2, 0.0) + offset;
    ::kesto_text(0, 1, context->palette.accent, fitted.c_str(), x + buttonTextInset, textTop * s,
                 buttonTextSize);
    ui::draw::button(*context, context->surface, action, label, ui::style::none,
                     {x, top, width, buttonHeight});
}

double layout(Canvas canvas) {
    const double w = canvas.width;
    double y = introTop + canvas.wrap(intro, false, colour(canvas, Tone::secondary), margin, introTop,
                                      w - 2.0 * margin, bodySize);
    y = reference(canvas, y);
    y = shortcutEditor(canvas, y);
    y = y + titleTop +
        canvas.wrap(dataTitle, true, colour(canvas, Tone::text), margin, y + titleTop, w - 2.0 * margin,
                    titleSize) +
        titleBottom;
    y += canvas.wrap(dataParagraph, false, colour(canvas, Tone::secondary), margin, y, w - 2.0 * margin,
                     bodySize);
    return y + pageBottom;
}

std::string fitLabel(std::string_view text, double maxWidth, double size) {
    if (measure(text, true, size) <= maxWidth) return std::string{text};
    std::string_view prefix = text;
    while (!prefix.empty()) {
        prefix = base::utf8::cut(prefix, prefix.size() - 1);
        std::string candidate{prefix};
        candidate += "…";
        if (measure(candidate, true, size) <= maxWidth) return candidate;
    }
    return {};
}

bool contains(std::string_view text, std::string_view filter) {
    filter = base::ascii::trim(filter);
    return filter.empty() || base::ascii::containsIgnoringCase(text, filter);
}

} // namespace settings::help_ui
