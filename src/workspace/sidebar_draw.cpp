#include "workspace/sidebar_draw.hpp"

#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/painter.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include <fmt/format.h>

namespace workspace::sidebar_ui {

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
    if (priceClass == PriceClass::govt) return 3;
    if (priceClass == PriceClass::fx) return key.ends_with("JPY") ? 3 : 4;
    const double magnitude = std::abs(price);
    return magnitude >= 1 ? 2 : magnitude >= 0.01 ? 4 : 6;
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

Color32 withAlpha(Color32 color, double factor) {
    return (color & 0xFFFFFF00u) |
           static_cast<Color32>(std::round(static_cast<double>(color & 0xFF) * factor));
}

std::string fixed(double value, int decimals) { return fmt::format("{:.{}f}", value, decimals); }

// Lays rows out top to bottom from the scroll offset; draws only those that show.
class List {
public:
    List(ui::Context& context, const SidebarModel& model, double width, double height, double offset)
        : ui_(context), model_(model), p_(context), width_(width), height_(height), y_(6 - offset) {}

    double end() const { return y_; }

    void section(std::string_view title) {
        const double top = y_;
        y_ += sectionHeight;
        if (!shows(top, sectionHeight)) return;
        p_.textCentred(ui::Font::sans, ui::Weight::semibold, palette().mutedText, title, inset + 4, top + 17,
                       10);
    }

    void nav(std::size_t row) {
        const double top = y_;
        y_ += navHeight;
        if (!shows(top, navHeight)) return;
        const CatalogRow& entry = catalog[row];
        const Rect r{inset - 4, top, width_ - 2 * inset + 8, navHeight - 2};
        if (model_.selectedNavigation == row) p_.fill(palette().accentTint, r, rowRadius);
        p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().text, entry.label, inset + 4,
                       top + navHeight / 2, 12.5);
        double right = r.x + r.w - 8;
        if (row == alertsRow && model_.unreadAlerts > 0) {
            const std::string count = model_.unreadAlerts > 99 ? "99+" : std::to_string(model_.unreadAlerts);
            const double w = p_.width(ui::Font::sans, ui::Weight::regular, count, 9.5) + 10;
            p_.fill(palette().negative, {right - w, top + 5, w, 13}, 6.5);
            p_.textCentred(ui::Font::sans, ui::Weight::semibold, 0xFFFFFFFF, count, right - w + 5, top + 11.5,
                           9.5);
            right -= w + 6;
        }
        const double cw = p_.width(ui::Font::mono, ui::Weight::regular, entry.code, 9.5);
        p_.textCentred(ui::Font::mono, ui::Weight::regular, palette().mutedText, entry.code, right - cw,
                       top + navHeight / 2, 9.5);
        ui::draw::button(ui_, ui::surface::sidebar, firstCatalogAction + static_cast<ui::ActionId>(row),
                         entry.label,
                         model_.selectedNavigation == row ? ui::style::selected : ui::style::none, r);
    }

    void watch(const WatchRow& row) {
        const double top = y_;
        y_ += watchHeight;
        if (!shows(top, watchHeight)) return;
        const Rect r{inset - 4, top, width_ - 2 * inset + 8, watchHeight - 2};
        p_.textCentred(ui::Font::sans, ui::Weight::semibold, palette().text, row.displaySymbol, inset + 4,
                       top + 10, 12);
        if (row.tagShown) {
            const double x =
                inset + 10 + p_.width(ui::Font::sans, ui::Weight::regular, row.displaySymbol, 12);
            p_.textCentred(ui::Font::sans, ui::Weight::medium, palette().accent, row.tag, x, top + 10, 9);
        }
        p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().mutedText, row.name, inset + 4,
                       top + 24, 10);
        const double right = r.x + r.w - 8;
        if (row.price) {
            const std::string price = fixed(*row.price, row.decimals);
            const Color32 colour = row.stale ? palette().mutedText : palette().text;
            p_.textCentred(ui::Font::mono, ui::Weight::regular, colour, price,
                           right - p_.width(ui::Font::mono, ui::Weight::regular, price, 11.5), top + 10,
                           11.5);
        }
        if (row.change) {
            const std::string change = (*row.change >= 0 ? "+" : "") + fixed(*row.change, 2) + "%";
            const Color32 colour = *row.change >= 0 ? palette().positive : palette().negative;
            p_.textCentred(ui::Font::mono, ui::Weight::regular, colour, change,
                           right - p_.width(ui::Font::mono, ui::Weight::regular, change, 10), top + 24, 10);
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
        p_.textCentred(ui::Font::sans, ui::Weight::regular, colour, line, inset + 4, top + noteHeight / 2,
                       11);
    }

    void politician(const PoliticianRow& row) {
        const double top = y_;
        y_ += politicianHeight;
        if (!shows(top, politicianHeight)) return;
        const Rect r{inset - 4, top, width_ - 2 * inset + 8, politicianHeight - 2};
        p_.fill(row.color, {inset + 4, top + politicianHeight / 2 - 4, 8, 8}, 4);
        p_.textCentred(ui::Font::sans, ui::Weight::medium, palette().text, row.name, inset + 18, top + 9,
                       11.5);
        const std::string detail =
            std::string{row.chamber} + " \u00B7 " + std::to_string(row.trades) + " trades";
        p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().mutedText, detail, inset + 18, top + 22,
                       10);
        ui::draw::button(ui_, ui::surface::sidebar, row.action, row.name, ui::style::none, r);
        kesto_control_menu(ui::surface::sidebar, row.action, R"(["Open Profile","Stop Tracking"])");
    }

    void layout(const LayoutRow& row) {
        const double top = y_;
        y_ += layoutHeight;
        if (!shows(top, layoutHeight)) return;
        const Rect r{inset - 4, top, width_ - 2 * inset + 8, layoutHeight - 2};
        const bool current = row.name == model_.currentLayout;
        if (current) p_.fill(palette().subtleFill, r, rowRadius);
        if (model_.rename && model_.rename->layout == row.name) {
            const bool failed = model_.rename->error && *model_.rename->error;
            if (failed) p_.stroke(palette().negative, r, rowRadius, 1);
            ui::draw::input(ui_, ui::surface::sidebar, renameField, model_.rename->typed, "Layout name",
                            {r.x + 2, r.y + 2, r.w - 4, r.h - 4});
            return;
        }
        if (current) p_.fill(palette().accent, {r.x + 2, top + 7, 3, layoutHeight - 16}, 1.5);
        double nameEnd = r.x + r.w - 8;
        if (!row.shortcut.empty()) {
            const double w = p_.width(ui::Font::sans, ui::Weight::regular, row.shortcut, 10);
            nameEnd -= w + 8;
            p_.textCentred(ui::Font::sans, ui::Weight::regular, palette().mutedText, row.shortcut,
                           r.x + r.w - 8 - w, top + layoutHeight / 2, 10);
        }
        const ui::Weight weight = current ? ui::Weight::semibold : ui::Weight::regular;
        p_.textCentred(ui::Font::sans, weight, palette().text,
                       ui::draw::elided(row.name, weight, false, 12, nameEnd - (inset + 6)), inset + 6,
                       top + layoutHeight / 2, 12);
        ui::draw::button(ui_, ui::surface::sidebar, row.action, row.name, ui::style::none, r);
        kesto_control_menu(ui::surface::sidebar, row.action, current ? currentLayoutMenu : otherLayoutMenu);
    }

    // A section header with small buttons at its right.
    void buttons(std::initializer_list<std::pair<ui::ActionId, std::string_view>> items) {
        const double top = y_ - sectionHeight;
        if (!shows(top, sectionHeight)) return;
        double right = width_ - inset;
        for (const auto& [action, label] : items) {
            const double w = p_.width(ui::Font::sans, ui::Weight::regular, label, 10.5) + 14;
            const Rect r{right - w, top + 7, w, 18};
            p_.fill(palette().subtleFill, r, 5);
            p_.textCentred(ui::Font::sans, ui::Weight::medium, palette().secondaryText, label, r.x + 7,
                           r.y + 9, 10.5);
            ui::draw::button(ui_, ui::surface::sidebar, action, label, ui::style::none, r);
            right -= w + 6;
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
    p.fill(withAlpha(palette.panel, 0.92), {0, 0, width, height});
    p.line(palette.separator, width - 0.5, 0, width - 0.5, height, 0.7);

    offset = std::clamp(offset, 0.0, std::max(content - height, 0.0));
    List list{context, model, width - scrollbarWidth / 2, height, offset};
    list.section("WATCHLIST");
    list.nav(0);
    for (const WatchRow& row : model.watch) list.watch(row);
    list.section("MARKETS");
    for (const std::size_t row : marketRows) list.nav(row);
    list.section("PORTFOLIO");
    if (model.walletMissing) {
        list.note("No wallet connected", palette.mutedText);
    } else if (model.equity) {
        list.note("Equity " + fixed(*model.equity, 2) + " \u00B7 " + std::to_string(model.positionRows) +
                      " positions",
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
                        withAlpha(palette.mutedText, 0.5),
                        {width - scrollbarWidth - 2, 2, scrollbarWidth, height - 4}, offset, maximum, height);
}

} // namespace workspace::sidebar_ui
