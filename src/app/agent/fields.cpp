#include "app/agent/fields.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/live_fields.hpp"
#include "app/agent/state.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/crypto/panes/actions.hpp"
#include "app/disclosures/panes.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "app/window/preferences_window.hpp"
#include "app/window/search_pane.hpp"
#include "boundary/kesto.h"
#include "chart/chart_studies.hpp"

#include <array>
#include <string_view>

namespace app::rpc {
namespace {

using action_range::MonitorPanel;

using base::Error;
using base::fail;
using Panel = pane_actions::BoundPanel;

constexpr std::string_view sidebarNameField = "layout.sidebar_name";

// The brokerage was retired; its fields name the crypto ticket's instead.
bool retiredField(std::string_view field) {
    return field.starts_with("ticket.") || field.starts_with("trading.") || field == "demo.reset";
}

// What a field needs to be shown before it can be set.
base::Result<void> anyPanel(App&) { return {}; }

base::Result<void> congressPanel(App& app) {
    if (app.panes.bound.panel != Panel::congress) return fail(Error::CongressNotVisible);
    return {};
}

base::Result<void> newsPanel(App& app) {
    if (app.panes.bound.panel != Panel::news) return fail(Error::WrongPanel);
    if (!monitor_panes::currentMonitor(app)) return fail(Error::MarketPanelNotVisible);
    return {};
}

base::Result<void> setNewsFilter(App& app, std::string_view, std::string_view value) {
    std::optional<base::Result<void>> set =
        monitor_panes::input(app, action_range::id(MonitorPanel::filterField), value);
    if (!set) return fail(Error::MarketPanelNotVisible);
    TRY(std::move(*set));
    // A new filter may want another page of headlines.
    monitor_panes::pumpMonitors(app);
    return {};
}

base::Result<void> searchPanel(App& app) {
    if (app.panes.bound.panel != Panel::search) return fail(Error::SearchNotVisible);
    return {};
}

base::Result<void> focusedBoundPane(App& app) {
    if (!pane_actions::focusedBoundPane(app)) return fail(Error::NoFocusedPane);
    return {};
}

base::Result<void> settingsPanel(App& app) {
    const Panel panel = app.panes.bound.panel;
    if (panel != Panel::settings && panel != Panel::help) return fail(Error::SettingsNotVisible);
    return {};
}

base::Result<void> chartPanel(App& app) {
    if (app.panes.bound.panel != Panel::chart) return fail(Error::ChartNotVisible);
    return {};
}

base::Result<void> setPaneTitle(App& app, std::string_view, std::string_view value) {
    app.panes.tabRename.clear();
    return pane_actions::setTitle(app, *app.panes.bound.pane, value);
}

// The studies prompt's text: "none" or specs separated by ";" or ",".
base::Result<void> setChartStudies(App& app, std::string_view, std::string_view value) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    const workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    chart_pane::PaneChart* chart = pane ? chart_pane::bind(app, *pane) : nullptr;
    if (!chart) return fail(Error::ChartNotVisible);
    const chart::chart_studies::List studies = TRY(chart::chart_studies::parseList(value));
    return chart->state.setStudies(studies.items());
}

// The crypto ticket's named fields.
base::Result<void> setCryptoField(App& app, std::string_view field, std::string_view value) {
    if (!TRY(crypto::crypto::field(app, field, value))) return fail(Error::UnknownField);
    return {};
}

using Requirement = base::Result<void> (*)(App&);
using Setter = base::Result<void> (*)(App&, std::string_view field, std::string_view value);

struct FieldRoute {
    // An exact name, or a prefix that ends in ".".
    std::string_view name;
    Requirement requirement;
    // None while the field's owner is not part of the core: its names are unknown until then.
    Setter setter;

    bool matches(std::string_view field) const {
        return name.ends_with('.') ? field.starts_with(name) : field == name;
    }
};

constexpr std::array<FieldRoute, 8> routes = {{
    {"crypto.", anyPanel, setCryptoField},
    {"congress.", congressPanel, congress_ui::setFieldRoute},
    {"news.filter", newsPanel, setNewsFilter},
    {"security.query", searchPanel, search_pane::setQueryField},
    {"pane.title", focusedBoundPane, setPaneTitle},
    {"settings.", settingsPanel, preferences_window::setField},
    {"chart.studies", chartPanel, setChartStudies},
    {"layout.", anyPanel, layout_actions::layoutField},
}};

// What follows every edit an agent makes: native editing ends, the focused pane is written back
// and saved, the popout windows follow the workspace, and everything is drawn again.
void afterEdit(App& app) {
    kesto_end_input_editing();
    pane_actions::syncFocused(app);
    persistence::savePreferences(app);
    popouts::reconcilePopouts(app);
    kesto_redraw();
}

} // namespace

base::Result<const char*> rpcSetField(App& app, const json::Value& arguments) {
    const std::string_view field = TRY(jsonString(arguments, "field"));
    if (field == sidebarNameField) {
        if (arguments.find("pane_id")) return fail(Error::UnexpectedPaneId);
    } else {
        TRY(rpcPane(app, arguments, Focus::move));
    }
    const std::string_view value = TRY(jsonString(arguments, "value"));
    if (value.size() > maxFieldValueBytes) return fail(Error::ValueTooLong);
    if (retiredField(field)) return fail(Error::BrokerageRetiredUseCrypto);
    if (TRY(live::liveField(app, field, value))) {
        afterEdit(app);
        return stateReply(app);
    }

    for (const FieldRoute& route : routes) {
        if (!route.matches(field)) continue;
        TRY(route.requirement(app));
        if (!route.setter) break;
        TRY(route.setter(app, field, value));
        afterEdit(app);
        return stateReply(app);
    }
    return fail(Error::UnknownField);
}

} // namespace app::rpc
