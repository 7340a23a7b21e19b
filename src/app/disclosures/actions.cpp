#include "app/disclosures/actions.hpp"

#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"
#include "market/securities.hpp"

#include "base/utf8.hpp"

#include <array>
#include <charconv>

namespace app::congress_actions {
namespace {

using base::Error;
using base::fail;
using congress::congress_prefs::Congress;
using congress_ui::CongressView;
using congress_ui::Live;
using workspace::PaneKind;
namespace prefs = congress::congress_prefs;
using Control = action_range::CongressPane;

// The ids of each list's rows from the pane's profile tickers on: a row's block is its id rounded
// down to a multiple of this.
constexpr std::int32_t rowBlock = 100;

constexpr std::size_t promptBytes = 256;
constexpr std::string_view blanks = " \t\r\n";

template <typename T>
void toggle(std::optional<T>& slot, T value) {
    slot = slot == value ? std::nullopt : std::optional<T>{value};
}

template <typename T, std::size_t N>
void cycle(std::optional<T>& slot, const std::array<T, N>& order) {
    if (!slot) {
        slot = order.front();
        return;
    }
    for (std::size_t i = 0; i + 1 < N; ++i)
        if (*slot == order[i]) {
            slot = order[i + 1];
            return;
        }
    slot.reset();
}

congress::TradeFilter defaultFilter() { return {}; }

// The prompt's answer, trimmed, when it fits `capacity` bytes with its terminator; none when
// cancelled.
base::Result<std::optional<std::string>> promptFilter(std::string_view title, std::string_view current,
                                                      std::size_t capacity) {
    if (current.size() >= promptBytes) return fail(Error::InvalidInput);
    const std::string titleText{title};
    const std::string currentText{current};
    std::array<char, promptBytes> answer{};
    const std::int32_t result =
        kesto_prompt(titleText.c_str(), currentText.c_str(), answer.data(), answer.size());
    if (result < 0) return fail(Error::InvalidInput);
    if (result == 0) return std::optional<std::string>{};
    const auto end = std::ranges::find(answer, '\0');
    if (end == answer.end()) return fail(Error::InvalidInput);
    std::string_view text{answer.data(), static_cast<std::size_t>(end - answer.begin())};
    const std::size_t first = text.find_first_not_of(blanks);
    text = first == std::string_view::npos ? std::string_view{}
                                           : text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (text.size() >= capacity || !base::utf8::valid(text)) return fail(Error::InvalidInput);
    return std::optional<std::string>{std::string{text}};
}

base::Result<void> setTracked(App& app, std::int64_t politician, congress::Tracking tracking) {
    congress::Db* db = congress_view::init(app);
    if (!db) return fail(Error::DatabaseOpenFailed);
    if (congress_view::readOnly(*db)) return fail(Error::ReadOnly);
    if (!db->setTracked(politician, tracking)) return fail(Error::DatabaseError);
    // Every pane, the markers and the sidebar read the store again.
    ++app.congress.storeRevision;
    congress_ui::live(app).reloadNeeded = true;
    return {};
}

base::Result<void> markRead(App& app) {
    congress::Db* db = congress_view::init(app);
    if (!db) return fail(Error::DatabaseOpenFailed);
    if (congress_view::readOnly(*db)) return fail(Error::ReadOnly);
    if (!db->markAlertsSeen()) return fail(Error::DatabaseError);
    ++app.congress.storeRevision;
    return {};
}

base::Result<void> openAddress(std::string_view url) {
    const std::string text{url};
    if (kesto_open_url(text.c_str()) == 0) return fail(Error::InvalidSourceUrl);
    return {};
}

base::Result<void> copyAddress(std::string_view url) {
    const std::string text{url};
    if (kesto_copy_text(text.c_str()) == 0) return fail(Error::ClipboardUnavailable);
    return {};
}

void queueChart(App& app, std::string_view ticker) {
    if (ticker.empty()) return;
    app.congress.views.requests.chartTicker = base::utf8::cutCopy(ticker, 32);
}

// A filter or a view changed: back to the top of the list.
bool filterAction(Live& state, std::int32_t action) {
    congress::TradeFilter& f = state.filter;
    switch (action) {
    case action_range::id(Control::feed):
        state.view = CongressView::feed;
        state.profileId.reset();
        f.text.clear();
        f.ticker.reset();
        f.politicianId.reset();
        break;
    case action_range::id(Control::directory): {
        std::string text = state.view == CongressView::directory ? f.text : std::string{};
        f = defaultFilter();
        f.text = std::move(text);
        state.view = CongressView::directory;
        break;
    }
    case action_range::id(Control::profile):
        if (!state.profileId) return false;
        state.view = CongressView::profile;
        f.politicianId = state.profileId;
        break;
    case action_range::id(Control::alerts):
        state.view = CongressView::alerts;
        break;
    case action_range::id(Control::cycleParty):
        cycle(f.party, std::array{congress::Party::democrat, congress::Party::republican,
                                  congress::Party::independent});
        break;
    case action_range::id(Control::cycleChamber):
        cycle(f.chamber, std::array{congress::Chamber::house, congress::Chamber::senate});
        break;
    case action_range::id(Control::cycleSide):
        cycle(f.side, std::array{congress::TxType::purchase, congress::TxType::sale});
        break;
    case action_range::id(Control::trackedOnly):
        f.trackedOnly = !f.trackedOnly;
        break;
    case action_range::id(Control::resetFilter): {
        congress::TradeFilter fresh = defaultFilter();
        if (state.view == CongressView::directory) fresh.text = f.text;
        if (state.view == CongressView::profile) fresh.politicianId = state.profileId;
        f = std::move(fresh);
        break;
    }
    case action_range::id(Control::unseenOnly):
        state.unseenOnly = !state.unseenOnly;
        break;
    case action_range::id(Control::tickersOnly):
    case action_range::id(Control::tickers):
        f.tickersOnly = !f.tickersOnly;
        break;
    case action_range::id(Control::all):
        f = defaultFilter();
        if (state.view == CongressView::profile) f.politicianId = state.profileId;
        break;
    case action_range::id(Control::democrat):
        toggle(f.party, congress::Party::democrat);
        break;
    case action_range::id(Control::republican):
        toggle(f.party, congress::Party::republican);
        break;
    case action_range::id(Control::independent):
        toggle(f.party, congress::Party::independent);
        break;
    case action_range::id(Control::house):
        toggle(f.chamber, congress::Chamber::house);
        break;
    case action_range::id(Control::senate):
        toggle(f.chamber, congress::Chamber::senate);
        break;
    case action_range::id(Control::buys):
        toggle(f.side, congress::TxType::purchase);
        break;
    case action_range::id(Control::sells):
        toggle(f.side, congress::TxType::sale);
        break;
    default:
        return false;
    }
    congress_ui::resetPosition(state);
    return true;
}

base::Result<void> prompt(App& app, std::int32_t action) {
    Live& state = congress_ui::live(app);
    if (action == action_range::id(Control::promptQuery)) {
        const std::optional<std::string> text = TRY(promptFilter(
            "Search politicians, tickers or assets", state.filter.text, prefs::maxQueryBytes + 1));
        if (!text) return {};
        state.filter.text = *text;
    } else {
        const std::optional<std::string> text = TRY(promptFilter(
            "Filter disclosure ticker", state.filter.ticker.value_or(""), prefs::maxTickerBytes + 1));
        if (!text) return {};
        state.filter.ticker = text->empty() ? std::nullopt : text;
    }
    congress_ui::resetPosition(state);
    return {};
}

base::Result<void> rowAction(App& app, std::int32_t action) {
    if (!congress_view::database(app)) return fail(Error::DatabaseOpenFailed);
    Live& state = congress_ui::live(app);
    const std::int32_t block = action / rowBlock * rowBlock;
    const auto i = static_cast<std::size_t>(action - block);
    switch (block) {
    case action_range::id(Control::profileTicker):
        if (state.profile && i < congress_ui::profileTickersShown && i < state.profile->topTickers.size())
            queueChart(app, state.profile->topTickers[i].ticker);
        return {};
    case action_range::id(Control::tradePolitician):
        if (const auto row = congress_ui::tradeAt(state, i))
            requestProfile(app, row->politicianId, row->politicianName);
        return {};
    case action_range::id(Control::tradeTicker):
        if (const auto row = congress_ui::tradeAt(state, i); row && row->ticker)
            queueChart(app, *row->ticker);
        return {};
    case action_range::id(Control::tradeSource):
        if (const auto row = congress_ui::tradeAt(state, i)) return openAddress(row->url);
        return {};
    case action_range::id(Control::directoryTrack):
    case action_range::id(Control::directoryName): {
        const std::size_t position = static_cast<std::size_t>(state.windowStart) + i;
        if (position >= state.directory.size()) return {};
        const congress::PoliticianSummary& row = state.politicians[state.directory[position]];
        if (!congress_ui::drawnRowMatches(state, i, row.id)) return {};
        if (block == action_range::id(Control::directoryName)) {
            requestProfile(app, row.id, row.name);
            return {};
        }
        return setTracked(app, row.id, row.tracked ? congress::Tracking::untrack : congress::Tracking::track);
    }
    case action_range::id(Control::alertName):
        if (i < state.alerts.size() && congress_ui::drawnRowMatches(state, i, state.alerts[i].id))
            requestProfile(app, state.alerts[i].politicianId, state.alerts[i].politicianName);
        return {};
    default:
        return {};
    }
}

base::Result<void> act(App& app, std::int32_t action) {
    Live& state = congress_ui::live(app);
    if (filterAction(state, action)) return {};
    switch (action) {
    case action_range::id(Control::refresh):
        congress_ui::refresh(app);
        congress_ui::refreshProfileHistory(app);
        return {};
    case action_range::id(Control::promptQuery):
    case action_range::id(Control::promptTicker):
        return prompt(app, action);
    case action_range::id(Control::markRead):
        return markRead(app);
    case action_range::id(Control::trackProfile): {
        if (!state.profileId) return {};
        congress::Db* db = congress_view::database(app);
        if (!db) return fail(Error::DatabaseOpenFailed);
        const bool tracked = TRY(db->isTracked(*state.profileId));
        TRY(setTracked(app, *state.profileId,
                       tracked ? congress::Tracking::untrack : congress::Tracking::track));
        state.profile.reset();
        return {};
    }
    case action_range::id(Control::tickerChart):
        if (state.filter.ticker) queueChart(app, *state.filter.ticker);
        return {};
    default:
        if (action >= action_range::id(Control::profileTicker) &&
            action < action_range::id(Control::alertName) + rowBlock)
            return rowAction(app, action);
        return {};
    }
}

// The pane a queued navigation came from must still be the bound, focused congress pane.
base::Result<void> checkSource(App& app, const std::optional<workspace::PaneId>& source) {
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const workspace::Pane* focused = ws->focusedPane();
    if (!source || !ws->pane(*source) || app.panes.bound.pane != source || !focused ||
        focused->id != *source || app.panes.bound.panel != pane_actions::BoundPanel::congress ||
        !congress_ui::isCongressKind(focused->kind))
        return fail(Error::StaleCongressNavigation);
    return {};
}

base::Result<std::size_t> securityFor(App& app, std::string_view ticker) {
    if (const std::optional<std::size_t> found = app.registry.find(ticker)) return *found;
    return market::securities::registerText(app.registry, std::string{ticker} + " US Equity");
}

base::Result<void> openChart(App& app, std::string_view ticker) {
    const std::size_t security = TRY(securityFor(app, ticker));
    TRY(security_lookup::ensureSlots(app));
    app.view.selected = security;
    TRY(pane_actions::openPanel(app, pane_actions::BoundPanel::chart));
    // The chart that opened shows what it showed before until the security is selected into it.
    history_requests::select(app, security);
    pane_actions::syncFocused(app);
    return {};
}

std::optional<workspace::PaneId> firstOfKind(const workspace::Workspace& ws, PaneKind kind) {
    for (const workspace::Pane& pane : ws.panes())
        if (pane.kind == kind && !pane.floating) return pane.id;
    return std::nullopt;
}

} // namespace

bool action(App& app, std::int32_t action) {
    if (!actions::range::congress.contains(action)) return false;
    congress_view::init(app);
    Live& state = congress_ui::live(app);
    // Refresh is how a store that failed to read or open is tried again, so a failed reload
    // stops every action but it.
    if (const base::Result<void> reloaded = congress_ui::reload(app); !reloaded) {
        congress_ui::setFailure(state, reloaded.error());
        if (action != action_range::id(Control::refresh)) return true;
    }
    if (const base::Result<void> done = act(app, action); !done)
        congress_ui::setFailure(congress_ui::live(app), done.error());
    return true;
}

std::optional<base::Result<void>> contextAction(App& app, std::int32_t action, std::int32_t choice) {
    if (action < action_range::id(Control::tradePolitician) ||
        action >= action_range::id(Control::tradeSource))
        return std::nullopt;
    if (const base::Result<void> reloaded = congress_ui::reload(app); !reloaded) return reloaded;
    const bool politicianCell = action < action_range::id(Control::tradeTicker);
    const auto position =
        static_cast<std::size_t>(action - (politicianCell ? action_range::id(Control::tradePolitician)
                                                          : action_range::id(Control::tradeTicker)));
    const std::optional<congress::TradeRow> row = congress_ui::tradeAt(congress_ui::live(app), position);
    if (!row) return base::Result<void>{};
    if (politicianCell) {
        switch (choice) {
        case 0:
            requestProfile(app, row->politicianId, row->politicianName);
            return base::Result<void>{};
        case 1:
            return setTracked(app, row->politicianId, congress::Tracking::track);
        case 2:
            return copyAddress(row->url);
        default:
            return base::Result<void>{};
        }
    }
    if (!row->ticker) return base::Result<void>{};
    switch (choice) {
    case 0:
        queueChart(app, *row->ticker);
        return base::Result<void>{};
    case 1:
        return requestTickerPane(app, *row->ticker);
    case 2:
        return requestWatchTicker(app, *row->ticker);
    default:
        return base::Result<void>{};
    }
}

base::Result<void> track(App& app, std::string_view name, bool on) {
    congress_view::init(app);
    const congress::Rows<congress::PoliticianSummary> one = TRY(congress_ui::selectedPolitician(app, name));
    TRY(setTracked(app, one.front().id, on ? congress::Tracking::track : congress::Tracking::untrack));
    congress_ui::live(app).notice =
        on ? "Politician tracked in the isolated database." : "Politician untracked.";
    return {};
}

void requestProfile(App& app, std::int64_t politician, std::string_view name) {
    congress_ui::Requests& requests = app.congress.views.requests;
    requests.tickerPane.reset();
    requests.profile = congress_ui::Requests::Profile{app.panes.bound.pane, politician,
                                                      base::utf8::cutCopy(name, prefs::maxNameBytes)};
}

base::Result<void> requestTickerPane(App& app, std::string_view ticker) {
    if (ticker.empty() || ticker.size() > prefs::maxTickerBytes || !base::utf8::valid(ticker) ||
        ticker.find('\0') != std::string_view::npos)
        return fail(Error::InvalidTicker);
    congress_ui::Requests& requests = app.congress.views.requests;
    requests.profile.reset();
    requests.tickerPane = congress_ui::Requests::TickerPane{app.panes.bound.pane, std::string{ticker}};
    return {};
}

base::Result<void> requestWatchTicker(App& app, std::string_view ticker) {
    const auto alnum = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    if (ticker.empty() || ticker.size() > prefs::maxTickerBytes || !alnum(ticker.front()) ||
        !std::ranges::all_of(ticker, [&](char c) { return alnum(c) || c == '.' || c == '-' || c == '='; }))
        return fail(Error::InvalidTicker);
    app.congress.views.requests.watchCommand = "WL ADD " + std::string{ticker} + " US Equity";
    return {};
}

base::Result<void> drain(App& app) {
    congress_ui::Requests& requests = app.congress.views.requests;
    if (requests.profile) {
        const congress_ui::Requests::Profile request = *std::exchange(requests.profile, std::nullopt);
        TRY(checkSource(app, request.source));
        Congress record;
        record.view = CongressView::profile;
        record.profileId = request.id;
        record.profileName = request.name;
        TRY(record.validate());
        return openCongressPane(app, PaneKind::profile, std::move(record), Placement::focusOrAdd);
    }
    if (requests.tickerPane) {
        const congress_ui::Requests::TickerPane request = *std::exchange(requests.tickerPane, std::nullopt);
        TRY(checkSource(app, request.source));
        Congress record;
        record.ticker = request.ticker;
        TRY(record.validate());
        return openCongressPane(app, PaneKind::ticker, std::move(record), Placement::focusOrAdd);
    }
    if (requests.watchCommand) {
        const std::string command = *std::exchange(requests.watchCommand, std::nullopt);
        TRY(commands::execute(app, command));
    }
    if (requests.chartTicker) {
        const std::string ticker = *std::exchange(requests.chartTicker, std::nullopt);
        TRY(openChart(app, ticker));
    }
    return {};
}

base::Result<void> openCongressPane(App& app, PaneKind kind, Congress record, Placement placement) {
    TRY(record.validate());
    if (kind == PaneKind::ticker && record.ticker.empty()) return fail(Error::InvalidTicker);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    std::string symbol;
    if (kind == PaneKind::ticker) {
        const std::size_t security = TRY(securityFor(app, record.ticker));
        symbol = std::string{app.registry.record(security).key};
    }
    TRY(security_lookup::ensureSlots(app));
    pane_actions::syncFocused(app);
    std::optional<workspace::PaneId> id;
    if (placement == Placement::focusOrAdd) id = firstOfKind(*ws, kind);
    if (!id) {
        const std::string shown =
            symbol.empty() ? std::string{app.registry.record(app.view.selected).key} : symbol;
        id = TRY(pane_actions::addDockedPane(app, kind, shown, workspace::DockZone::center));
        ws = pane_actions::current(app);
    }
    workspace::Pane* pane = ws ? ws->pane(*id) : nullptr;
    if (!pane) return fail(Error::UnknownPane);
    record.view = congress_ui::viewOfKind(kind).value_or(CongressView::feed);
    pane->congress = prefs::write(record);
    if (kind == PaneKind::ticker) TRY(pane->setSymbol(symbol));
    ws->focus(*id);
    app.settingsWindow.focused = false;
    // Bound afresh, so the new record is taken.
    if (app.congress.views.bound == *id) app.congress.views.bound.reset();
    pane_actions::bindFocused(app);
    if (kind == PaneKind::profile) congress_ui::refreshProfileHistory(app);
    pane_actions::syncFocused(app);
    popouts::raiseFocusedPane(app);
    return {};
}

base::Result<Congress> profilePreferences(std::string_view text) {
    json::Object document;
    document.add("view", "profile");
    document.add("profile_name", text);
    if (!text.empty()) {
        std::int64_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc{} && end == text.data() + text.size()) document.add("profile_id", value);
    }
    if (!base::utf8::valid(text)) return fail(Error::InvalidPanePreferences);
    return prefs::restore(json::Value{std::move(document)});
}

std::optional<base::Result<void>> dispatch(App& app, std::int32_t press) {
    if (!action(app, press)) return std::nullopt;
    app.status.clear();
    if (const std::string& failure = congress_ui::live(app).failure; !failure.empty())
        app.status.set(failure, true);
    if (const base::Result<void> drained = drain(app); !drained) return drained;
    return base::Result<void>{};
}

} // namespace app::congress_actions
