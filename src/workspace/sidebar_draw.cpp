#include "workspace/sidebar_draw.hpp"

#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/painter.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

namespace workspace::sidebar_ui {
namespace {

// Decimals of a watched price: yields and FX quotes by their convention (yen pairs quote fewer),
// other prices by their size.
constexpr std::uint8_t govtDecimals = 3;
constexpr std::uint8_t yenDecimals = 3;
constexpr std::uint8_t fxDecimals = 4;
constexpr std::uint8_t wholeDecimals = 2;
constexpr std::uint8_t centDecimals = 4;
constexpr std::uint8_t subCentDecimals = 6;
constexpr double cent = 0.01;

} // namespace

const std::array<CatalogRow, catalogSize> catalog = {{
    {"Watchlist", "WL", "WL"},
    {"World Markets", "WEI", "WEI"},
    {"Yield Curve", "GC", "GC"},
    {"Options", "OMON", "OPTIONS"},
    {"Order Book", "OB", "OB"},
    {"Portfolio", "PORT", "PORT"},
    {"Positions", "POS", "POS"},
    {"Orders", "ORD", "ORD"},
    {"Wallets", "WALLETS", "WALLETS"},
    {"Wallet Setup", "PORT SETUP", "PORT SETUP"},
    {"Congress Feed", "CONG", "CONG"},
    {"Politicians", "POL", "POL"},
    {"Alerts", "ALRT", "ALRT"},
    {"Settings", "PREFS", "PREFS"},
    {"Commands & Hotkeys", "HELP", "HELP"},
    {"Trade Tape", "TAPE", "TAPE"},
    {"Market Heatmap", "MHEAT", "MHEAT"},
    {"Activity Radar", "RADAR", "RADAR"},
    {"Funding & OI", "FUNDING", "FUNDING"},
    {"Volatility Map", "VOLMAP", "VOLMAP"},
}};

std::uint8_t priceDecimals(PriceClass priceClass, std::string_view key, double price) {
    if (priceClass == PriceClass::govt) return govtDecimals;
    if (priceClass == PriceClass::fx) return key.ends_with("JPY") ? yenDecimals : fxDecimals;
    const double magnitude = std::abs(price);
    return magnitude >= 1 ? wholeDecimals : magnitude >= cent ? centDecimals : subCentDecimals;
}

namespace {

using ui::Color32;
using ui::Rect;

constexpr double inset = 10;
constexpr double sectionHeight = 28;
constexpr double navHeight = 24;
constexpr double watchHeight = 34;
constexpr double politicianHeight = 30;
constexpr double layoutHeight = 26;
constexpr double noteHeight = 22;
constexpr double scrollbarWidth = 8;
constexpr double bottomPad = 12;
constexpr std::size_t rowRadius = 6;
constexpr double topPad = 6;
// A row's highlight reaches this far out of the inset, the text this far in; rows keep a gap.
constexpr double rowOutset = 4;
constexpr double textInset = 4;
constexpr double rowGap = 2;
constexpr double rowEndInset = 8;
constexpr double sectionTitleCentre = 17;
constexpr double sectionTitleSize = 10;
constexpr double navLabelSize = 12.5;
constexpr double codeSize = 9.5;
// The unread alerts' badge.
constexpr std::uint64_t maxShownAlerts = 99;
constexpr double badgeTextSize = 9.5;
constexpr double badgePadding = 10;
constexpr double badgeTop = 5;
constexpr double badgeHeight = 13;
constexpr double badgeGap = 6;
constexpr Color32 badgeTextColour = 0xFFFFFFFF;
// A watched security: symbol and price on the first line, name and change on the second.
constexpr double firstLineCentre = 10;
constexpr double secondLineCentre = 24;
constexpr double symbolSize = 12;
constexpr double tagOffset = 10;
constexpr double tagSize = 9;
constexpr double nameSize = 10;
constexpr double priceSize = 11.5;
constexpr double changeSize = 10;
constexpr int changeDigits = 2;
constexpr double noteSize = 11;
// A tracked politician: their party's dot, then name over chamber and trades.
constexpr double dotSize = 8;
constexpr double politicianTextX = 18;
constexpr double politicianNameCentre = 9;
constexpr double politicianDetailCentre = 22;
constexpr double politicianNameSize = 11.5;
constexpr double politicianDetailSize = 10;
// A layout: the current one marked by a bar at its left, its shortcut at the right.
constexpr double renameInset = 2;
constexpr double markerInset = 2;
constexpr double markerTop = 7;
constexpr double markerWidth = 3;
constexpr double markerHeight = 10;
constexpr double shortcutSize = 10;
constexpr double shortcutGap = 8;
constexpr double layoutTextInset = 6;
constexpr double layoutNameSize = 12;
// The small buttons at a section header's right.
constexpr double headerButtonTextSize = 10.5;
constexpr double headerButtonPadding = 14;
constexpr double headerButtonTop = 7;
constexpr double headerButtonHeight = 18;
constexpr double headerButtonRadius = 5;
constexpr double headerButtonGap = 6;
// The panel's translucency, its right edge and the scrollbar's inset.
constexpr double panelShare = 0.92;
constexpr double edgeWidth = 0.7;
constexpr double scrollbarInset = 2;
constexpr int equityDigits = 2;

constexpr std::initializer_list<std::size_t> marketRows = {1, 2, 3, 4, 15, 16, 17, 18, 19};
constexpr std::initializer_list<std::size_t> portfolioRows = {5, 6, 7, 8, 9};
constexpr std::initializer_list<std::size_t> congressRows = {10, 11, 12};
constexpr std::initializer_list<std::size_t> moreRows = {13, 14};
constexpr std::size_t alertsRow = 12;

// The flat menus of layout rows; "" is a separator.
constexpr const char* otherLayoutMenu =
    R"(["Switch To","Rename\u2026","Duplicate","Export to Downloads","","Delete"])";
constexpr const char* currentLayoutMenu = R"(["Rename\u2026","Duplicate","Export to Downloads","","Delete"])";
// The flat menus of watchlist rows: shares and funds also offer their congressional trades.
constexpr const char* shareWatchMenu =
    R"(["Open Chart","Who in Congress Traded This","Compare on Chart","","Remove from Watchlist"])";
constexpr const char* otherWatchMenu = R"(["Open Chart","Compare on Chart","","Remove from Watchlist"])";
// The action byte of the sidebar's watch rows in their security-row bindings.
constexpr std::uint8_t watchRowKind = 3;

std::string fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// Lays rows out top to bottom from the scroll offset; draws only those that show.
class List {
public:
    List(ui::Context& context, const SidebarModel& model, double width, double height, double offset)
        : ui_(context), model_(model), p_(context), width_(width), height_(height), y_(topPad - offset) {}

    double end() const { return y_; }

    void section(std::string_view title) {
        const double top = y_;
        y_ += sectionHeight;
        if (!shows(top, sectionHeight)) return;
        p_.textCentred(ui::Font::sans, ui::Weight::semibold, palette().mutedText, title, inset + textInset,
                       top + sectionTitleCentre, sectionTitleSize);
    }

    void nav(std::size_t row) {
        const double top = y_;
        y_ += navHeight;
        if (!shows(top, navHeight)) return;
        const CatalogRow& entry = catalog[row];
        const Rect r{inset - rowOutset, top, width_ - 2.0 * inset + 2.0 * rowOutset, navHeight - rowGap};
        if (model_.selectedNavigation == row) p_.fill(palette().accentTint, r, rowRadius);
        p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().text, entry.label, inset + textInset,
                       top + navHeight / 2.0, navLabelSize);
        double right = r.x + r.w - rowEndInset;
        if (row == alertsRow && model_.unreadAlerts > 0) {
            const std::string count =
                model_.unreadAlerts > maxShownAlerts ? "99+" : std::to_string(model_.unreadAlerts);
            const double w =
                p_.width(ui::Font::sans, ui::Weight::regular, count, badgeTextSize) + badgePadding;
            p_.fill(palette().negative, {right - w, top + badgeTop, w, badgeHeight}, badgeHeight * 0.5);
            p_.textCentred(ui::Font::sans, ui::Weight::semibold, badgeTextColour, count,
                           right - w + badgePadding * 0.5, top + (badgeTop + badgeHeight * 0.5),
                           badgeTextSize);
            right -= w + badgeGap;
        }
        const double cw = p_.width(ui::Font::mono, ui::Weight::regular, entry.code, codeSize);
        p_.textCentred(ui::Font::mono, ui::Weight::regular, palette().mutedText, entry.code, right - cw,
                       top + navHeight / 2.0, codeSize);
        ui::draw::button(ui_, ui::surface::sidebar, firstCatalogAction + static_cast<ui::ActionId>(row),
                         entry.label,
                         model_.selectedNavigation == row ? ui::style::selected : ui::style::none, r);
    }

    void watch(const WatchRow& row) {
        const double top = y_;
        y_ += watchHeight;
        if (!shows(top, watchHeight)) return;
        const Rect r{inset - rowOutset, top, width_ - 2.0 * inset + 2.0 * rowOutset, watchHeight - rowGap};
        p_.textCentred(ui::Font::sans, ui::Weight::semibold, palette().text, row.displaySymbol,
                       inset + textInset, top + firstLineCentre, symbolSize);
        if (row.tagShown) {
            const double x = inset + tagOffset +
                             p_.width(ui::Font::sans, ui::Weight::regular, row.displaySymbol, symbolSize);
            p_.textCentred(ui::Font::sans, ui::Weight::medium, palette().accent, row.tag, x,
                           top + firstLineCentre, tagSize);
        }
        p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().mutedText, row.name, inset + textInset,
                       top + secondLineCentre, nameSize);
        const double right = r.x + r.w - rowEndInset;
        if (row.price) {
            const std::string price = fixed(*row.price, row.decimals);
            const Color32 colour = row.stale ? palette().mutedText : palette().text;
            p_.textCentred(ui::Font::mono, ui::Weight::regular, colour, price,
                           right - p_.width(ui::Font::mono, ui::Weight::regular, price, priceSize),
                           top + firstLineCentre, priceSize);
        }
        if (row.change) {
            const std::string change = (*row.change >= 0 ? "+" : "") + fixed(*row.change, changeDigits) + "%";
            const Color32 colour = *row.change >= 0 ? palette().positive : palette().negative;
            p_.textCentred(ui::Font::mono, ui::Weight::regular, colour, change,
                           right - p_.width(ui::Font::mono, ui::Weight::regular, change, changeSize),
                           top + secondLineCentre, changeSize);
        }
        // A row that cannot be bound (a key that is not UTF-8, ids exhausted) is shown without a
        // control.
        const ui::security_actions::Row binding{
            .security = row.security, .key = row.key, .surface = ui::surface::sidebar, .kind = watchRowKind};
        const base::Result<ui::ActionId> action = ui::security_actions::bind(ui_.securityRows, binding);
        if (!action) return;
        ui::draw::button(ui_, ui::surface::sidebar, *action, row.key, ui::style::none, r);
        if (!row.quoteDetail.empty())
            kesto_control_tip(ui::surface::sidebar, *action, row.quoteDetail.c_str());
        kesto_control_menu(ui::surface::sidebar, *action, row.tagShown ? shareWatchMenu : otherWatchMenu);
    }

    void note(std::string_view line, Color32 colour) {
        const double top = y_;
        y_ += noteHeight;
        if (!shows(top, noteHeight)) return;
        p_.textCentred(ui::Font::sans, ui::Weight::regular, colour, line, inset + textInset,
                       top + noteHeight / 2.0, noteSize);
    }

    void politician(const PoliticianRow& row) {
        const double top = y_;
        y_ += politicianHeight;
        if (!shows(top, politicianHeight)) return;
        const Rect r{inset - rowOutset, top, width_ - 2.0 * inset + 2.0 * rowOutset,
                     politicianHeight - rowGap};
        p_.fill(row.color,
                {inset + textInset, top + politicianHeight / 2.0 - dotSize * 0.5, dotSize, dotSize},
                dotSize * 0.5);
        p_.textCentred(ui::Font::sans, ui::Weight::medium, palette().text, row.name, inset + politicianTextX,
                       top + politicianNameCentre, politicianNameSize);
        const std::string detail =
            std::string{row.chamber} + " \u00B7 " + std::to_string(row.trades) + " trades";
        p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().mutedText, detail,
                       inset + politicianTextX, top + politicianDetailCentre, politicianDetailSize);
        ui::draw::button(ui_, ui::surface::sidebar, row.action, row.name, ui::style::none, r);
        kesto_control_menu(ui::surface::sidebar, row.action, R"(["Open Profile","Stop Tracking"])");
    }

    void layout(const LayoutRow& row) {
        const double top = y_;
        y_ += layoutHeight;
        if (!shows(top, layoutHeight)) return;
        const Rect r{inset - rowOutset, top, width_ - 2.0 * inset + 2.0 * rowOutset, layoutHeight - rowGap};
        const bool current = row.name == model_.currentLayout;
        if (current) p_.fill(palette().subtleFill, r, rowRadius);
        if (model_.rename && model_.rename->layout == row.name) {
            const bool failed = model_.rename->error && *model_.rename->error;
            if (failed) p_.stroke(palette().negative, r, rowRadius, 1);
            ui::draw::input(
                ui_, ui::surface::sidebar, renameField, model_.rename->typed, "Layout name",
                {r.x + renameInset, r.y + renameInset, r.w - 2.0 * renameInset, r.h - 2.0 * renameInset});
            return;
        }
        if (current)
            p_.fill(palette().accent, {r.x + markerInset, top + markerTop, markerWidth, markerHeight},
                    markerWidth * 0.5);
        double nameEnd = r.x + r.w - rowEndInset;
        if (!row.shortcut.empty()) {
            const double w = p_.width(ui::Font::sans, ui::Weight::regular, row.shortcut, shortcutSize);
            nameEnd -= w + shortcutGap;
            p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().mutedText, row.shortcut,
                           r.x + r.w - rowEndInset - w, top + layoutHeight / 2.0, shortcutSize);
        }
        const ui::Weight weight = current ? ui::Weight::semibold : ui::Weight::regular;
        p_.textCentred(
            ui::Font::sans, weight, palette().text,
            ui::draw::elided(row.name, weight, false, layoutNameSize, nameEnd - (inset + layoutTextInset)),
            inset + layoutTextInset, top + layoutHeight / 2.0, layoutNameSize);
        ui::draw::button(ui_, ui::surface::sidebar, row.action, row.name, ui::style::none, r);
        kesto_control_menu(ui::surface::sidebar, row.action, current ? currentLayoutMenu : otherLayoutMenu);
    }

    // A section header with small buttons at its right.
    void buttons(std::initializer_list<std::pair<ui::ActionId, std::string_view>> items) {
        const double top = y_ - sectionHeight;
        if (!shows(top, sectionHeight)) return;
        double right = width_ - inset;
        for (const auto& [action, label] : items) {
            const double w = p_.width(ui::Font::sans, ui::Weight::regular, label, headerButtonTextSize) +
                             headerButtonPadding;
            const Rect r{right - w, top + headerButtonTop, w, headerButtonHeight};
            p_.fill(palette().subtleFill, r, headerButtonRadius);
            p_.textCentred(ui::Font::sans, ui::Weight::medium, palette().secondaryText, label,
                           r.x + headerButtonPadding * 0.5, r.y + headerButtonHeight * 0.5,
                           headerButtonTextSize);
            ui::draw::button(ui_, ui::surface::sidebar, action, label, ui::style::none, r);
            right -= w + headerButtonGap;
        }
    }

private:
    const ui::theme::Palette& palette() const { return ui_.palette; }
    bool shows(double top, double h) const { return top + h > 0 && top < height_; }
    ui::Context& ui_;
    const SidebarModel& model_;
    const ui::Painter p_;
    const double width_;
    const double height_;
    double y_;
};

} // namespace

void State::draw(ui::Context& context, const SidebarModel& model, double width, double height) {
    const ui::theme::Palette& palette = context.palette;
    const ui::Painter p{context};
    p.fill(ui::fade(palette.panel, panelShare), {0, 0, width, height});
    p.line(palette.separator, width - 0.5, 0, width - 0.5, height, edgeWidth);

    offset = std::clamp(offset, 0.0, std::max(content - height, 0.0));
    List list{context, model, width - scrollbarWidth / 2.0, height, offset};
    list.section("WATCHLIST");
    list.nav(0);
    for (const WatchRow& row : model.watch) list.watch(row);
    list.section("MARKETS");
    for (const std::size_t row : marketRows) list.nav(row);
    list.section("PORTFOLIO");
    if (model.walletMissing) {
        list.note("No wallet connected", palette.mutedText);
    } else if (model.equity) {
        list.note("Equity " + fixed(*model.equity, equityDigits) + " \u00B7 " +
                      std::to_string(model.positionRows) + " positions",
                  palette.secondaryText);
    }
    for (const std::size_t row : portfolioRows) list.nav(row);
    list.section("CONGRESS");
    for (const std::size_t row : congressRows) list.nav(row);
    list.section("TRACKED");
    if (model.politicians.empty()) list.note("No tracked politicians", palette.mutedText);
    for (const PoliticianRow& row : model.politicians) list.politician(row);
    list.section("LAYOUTS");
    list.buttons({{action_range::id(LayoutButton::saveCopy), "Save Copy"},
                  {action_range::id(LayoutButton::newLayout), "New"}});
    if (model.layouts.empty()) list.note("No saved layouts", palette.mutedText);
    for (const LayoutRow& row : model.layouts) list.layout(row);
    list.section("MORE");
    for (const std::size_t row : moreRows) list.nav(row);

    content = list.end() + offset + bottomPad;
    visible = height;
    const double maximum = std::max(content - height, 0.0);
    ui::draw::scrollbar(context, ui::ScrollbarKind::sidebar, ui::Axis::vertical,
                        ui::fade(palette.mutedText, 0.5),
                        {width - scrollbarWidth - scrollbarInset, scrollbarInset, scrollbarWidth,
                         height - 2.0 * scrollbarInset},
                        offset, maximum, height);
}

} // namespace workspace::sidebar_ui
