#include "app/window/sidebar.hpp"

#include "app/charts/history_requests.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "app/window/sidebar_nav.hpp"
#include "boundary/kesto.h"

namespace app::sidebar {
namespace {

using market::securities::SecurityClass;
namespace sidebar_ui = workspace::sidebar_ui;

constexpr std::string_view venuePrefix = "xyz:";
constexpr std::string_view perpTag = "Perp";
constexpr std::string_view unnamedWorkspace = "Workspace";

sidebar_ui::PriceClass priceClass(SecurityClass c) {
    if (c == SecurityClass::govt) return sidebar_ui::PriceClass::govt;
    if (c == SecurityClass::fx) return sidebar_ui::PriceClass::fx;
    return sidebar_ui::PriceClass::other;
}

sidebar_ui::WatchRow watchRow(App& app, std::uint64_t index, std::int64_t now) {
    const market::securities::Symbol& record = app.registry.record(index);
    // First, as it may grow the slots. The security's own candles, not those of a chart that
    // happens to be bound, so the row does not change with the focus.
    const std::span<const market::market_types::Bar> bars = history_requests::slotBars(app, index);
    const market::security_slots::SecuritySlot* slot = app.securitySlots.at(index);
    sidebar_ui::WatchRow row;
    row.quoteDetail = quote_feed::quoteDetail(app, index);
    row.security = index;
    row.key = record.key;
    std::string_view display = record.contract ? *record.contract : record.key;
    if (display.starts_with(venuePrefix)) display.remove_prefix(venuePrefix.size());
    row.displaySymbol = display;
    row.name = record.name;
    row.tag = perpTag;
    row.tagShown =
        record.securityClass == SecurityClass::equity || record.securityClass == SecurityClass::etf;

    const bool live = slot && slot->live && slot->streamedPrice;
    double price = 0;
    if (live) {
        price = *slot->streamedPrice;
    } else if (!bars.empty()) {
        price = bars.back().close;
    } else if (app.session.offline) {
        price = record.sampleLevel;
    }
    if (live || !bars.empty() || app.session.offline) row.price = price;
    if (row.price && slot && slot->previousDayPrice && *slot->previousDayPrice != 0)
        row.change = (price / *slot->previousDayPrice - 1) * 100;
    if (live) {
        const Indicators& streams = app.indicators;
        const std::int64_t age = now - slot->streamedTime;
        row.stale = app.session.offline || !streams.publicStreamActive || !streams.mainStreamOpen ||
                    -age > futureSkewSeconds || age > staleAfterSeconds;
    }
    row.decimals = sidebar_ui::priceDecimals(priceClass(record.securityClass), record.key, price);
    return row;
}

// The party's dot beside a tracked politician, as the chart markers colour it.
ui::Color32 partyColor(const App& app, congress::Party party) {
    const ui::theme::Palette& palette = app.ui.palette;
    switch (party) {
    case congress::Party::democrat:
        return palette.dark ? 0x409cffff : 0x007affff;
    case congress::Party::republican:
        return palette.negative;
    case congress::Party::independent:
        return palette.dark ? 0xbf5af2ff : 0x8c32c8ff;
    case congress::Party::unknown:
        break;
    }
    return palette.secondaryText;
}

} // namespace

sidebar_ui::SidebarModel model(App& app) {
    sidebar_ui::SidebarModel m;
    const std::int64_t now = app.clock.unixSeconds();
    for (const std::uint64_t index : app.watchlist.items()) {
        if (index < app.registry.count()) m.watch.push_back(watchRow(app, index, now));
    }
    const std::vector<std::string>& names = app.layouts.layout_browser.names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sidebar_ui::LayoutRow row{names[i], {}, layout_actions::layoutRowId(i)};
        if (i < layoutShortcuts) {
            const auto action =
                static_cast<settings::Action>(static_cast<std::size_t>(settings::Action::Layout1) + i);
            if (const settings::Binding& binding = app.prefs.binding(action); binding.bound)
                row.shortcut = binding.chord.keyCapText().value_or(std::string{});
        }
        m.layouts.push_back(std::move(row));
    }
    const workspace::Workspace* ws = pane_actions::current(app);
    m.currentLayout = ws ? std::string_view{ws->name()} : unnamedWorkspace;
    if (const workspace::layout_ui::RenameState& rename = app.layouts.sidebarRename; rename.active())
        m.rename = sidebar_ui::Rename{rename.layout, rename.typed, &rename.error};
    const auto& tracked = congress_view::trackedPoliticians(app);
    for (std::size_t row = 0; row < tracked.size(); ++row) {
        const congress::PoliticianSummary& politician = tracked[row];
        const auto trades = static_cast<std::uint64_t>(std::max<std::int64_t>(0, politician.tradeCount));
        m.politicians.push_back({.id = static_cast<std::uint64_t>(politician.id),
                                 .chamber = congress::chamberText(politician.chamber),
                                 .name = politician.name,
                                 .trades = trades,
                                 .color = partyColor(app, politician.party),
                                 .action = layout_actions::politicianRowId(row)});
    }
    m.unreadAlerts = app.indicators.unreadAlerts;
    m.selectedNavigation = sidebar_nav::selectedSidebarNav(app);
    const crypto::crypto_ui::AccountFigures figures = crypto::crypto_ui::accountFigures(app.crypto);
    m.walletMissing = figures.walletMissing;
    m.equity = figures.equity;
    m.positionRows = figures.positions;
    return m;
}

void draw(App& app, double width, double height) {
    if (const auto& store = app.layouts.store) {
        const workspace::Workspace* ws = pane_actions::current(app);
        app.layouts.layout_browser.refresh(*store, ws ? std::string_view{ws->name()} : unnamedWorkspace);
    }
    const sidebar_ui::SidebarModel m = model(app);
    app.sidebar.draw(app.ui, m, width, height);
    // A rename just begun takes the keyboard once its field exists.
    workspace::layout_ui::RenameState& rename = app.layouts.sidebarRename;
    if (rename.active() && rename.focusPending &&
        kesto_input_focus(ui::surface::sidebar, sidebar_ui::renameField, 1) != 0)
        rename.focusPending = false;
}

} // namespace app::sidebar
