#include "app/charts/history_requests.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"
#include "history/sample_history.hpp"
#include "market/securities.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace app::history_requests {
namespace {

using history::history_store::Connectivity;
using history::history_store::Network;
using history::venue_candles::Outgoing;
using market::market_types::Bar;

Network networkOf(const App& app) {
    return app.view.marketDataNetwork == DataNetwork::testnet ? Network::testnet : Network::live;
}

void send(const Outgoing& outgoing) {
    kesto_crypto_request(cryptoVenue, outgoing.network == Network::live ? 1 : 0, infoPath,
                         outgoing.body.c_str(), "{}", outgoing.token);
}

constexpr mode_t ownerOnlyMode = 0600;

// The database and its journal files hold only what the owner may read: SQLite gives the journal
// files the database's mode, so the database is made (or narrowed to) owner-only before it opens.
base::Result<void> makeOwnerOnly(const std::string& path, bool create) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, ownerOnlyMode);
    if (fd < 0) {
        if (!create && errno == ENOENT) return {};
        return base::fail(base::Error::SqliteOpen);
    }
    struct stat status{};
    const bool narrowed = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          ((status.st_mode & 0777) == ownerOnlyMode || ::fchmod(fd, ownerOnlyMode) == 0);
    ::close(fd);
    if (!narrowed) return base::fail(base::Error::SqliteOpen);
    return {};
}

constexpr std::size_t allRange = 8;
constexpr std::size_t threeMonthRange = 3;

bool isStock(market::securities::SecurityClass securityClass) {
    using market::securities::SecurityClass;
    return securityClass == SecurityClass::equity || securityClass == SecurityClass::etf;
}

// The security a disclosed ticker names, when it is a stock. A record of another class is never
// taken, nor replaced by a registration: a stock ticker that spells a coin (LTC, LINK) is not
// the coin.
base::Result<std::optional<std::size_t>> stockFor(App& app, std::string_view ticker) {
    std::optional<std::size_t> index = app.registry.find(ticker);
    if (!index) {
        index = TRY(market::securities::registerText(app.registry, std::string{ticker} + " US Equity"));
        TRY(security_lookup::ensureSlots(app));
    }
    if (!isStock(app.registry.record(*index).securityClass)) return std::optional<std::size_t>{};
    return index;
}

// The daily whole-history series of a ticker's stock, requested once when never asked for; none
// before start-up opened the store, for a ticker that is no stock, or for a stock the venue lists
// no market of (most of them: there is nothing to ask for, which is no failure).
base::Result<std::optional<Handle>> priceSeries(App& app, std::string_view ticker) {
    State& history = app.history;
    const std::optional<std::size_t> security = TRY(stockFor(app, ticker));
    if (!security || !history.ready() || !app.registry.record(*security).contract)
        return std::optional<Handle>{};
    const Handle handle =
        TRY(history.store->getOrCreate(app.registry.record(*security).key, allRange, Timeframe::d1));
    const bool requested = TRY(history.controller->fetchState(*history.store, handle))->requested;
    if (!requested)
        TRY(history.controller->refresh(*history.store, app.registry, handle, app.clock.unixSeconds()));
    return std::optional<Handle>{handle};
}

} // namespace

Opening beginOpen(std::function<base::Result<void>()> first) {
    const char* path = kesto_data_path(databaseFile);
    auto prepare = [first = std::move(first),
                    database = path ? std::optional<std::string>{path}
                                    : std::nullopt]() -> base::Result<base::sqlite::Database> {
        if (first) TRY(first());
        if (!database) return base::fail(base::Error::DataDirectoryUnavailable);
        TRY(makeOwnerOnly(*database, true));
        for (const char* suffix : {"-wal", "-shm"}) TRY(makeOwnerOnly(*database + suffix, false));
        return history::history_store::Store::prepare(*database);
    };
    try {
        return {std::async(std::launch::async, prepare)};
    } catch (const std::system_error&) {
        // Without a thread to spare it opens when it is taken.
        return {std::async(std::launch::deferred, prepare)};
    }
}

base::Result<void> open(App& app, Opening opening) {
    if (!opening.database.valid()) return base::fail(base::Error::DataDirectoryUnavailable);
    base::sqlite::Database database = TRY(opening.database.get());
    const Connectivity connectivity = app.session.offline ? Connectivity::offline : Connectivity::online;
    State& history = app.history;
    history.store = history::history_store::Store::over(std::move(database), connectivity, networkOf(app));
    history.controller.emplace(connectivity);
    history.store->setReplacedCallback(
        [&app](const history::history_store::Change& change) { historyReplaced(app, change); });
    return {};
}

void pumpHistory(App& app) {
    State& history = app.history;
    if (!history.ready()) return;
    const std::int64_t now = app.clock.unixSeconds();
    if (const base::Result<void> retried = history.controller->retryDue(*history.store, app.registry, now);
        !retried)
        app.status.show(retried.error());
    history.controller->pump(*history.store, now, send);
}

base::Result<std::optional<Handle>> ensure(App& app, std::size_t security, std::size_t rangeIndex,
                                           Timeframe timeframe) {
    State& history = app.history;
    if (!history.ready()) return std::optional<Handle>{};
    const Handle handle = TRY(history.controller->ensure(*history.store, app.registry, security, rangeIndex,
                                                         timeframe, app.clock.unixSeconds()));
    return std::optional<Handle>{handle};
}

base::Result<void> refresh(App& app, Handle handle) {
    State& history = app.history;
    if (!history.ready()) return {};
    return history.controller->refresh(*history.store, app.registry, handle, app.clock.unixSeconds());
}

congress::profile::PriceHistory congressPriceHistory(App& app, std::string_view ticker) {
    const base::Result<std::optional<Handle>> handle = priceSeries(app, ticker);
    pumpHistory(app);
    if (!handle || !*handle) return {};
    // The transport may have answered inside the pump, so the entry is read afterwards.
    const history::history_store::Entry* entry = app.history.store->entry(**handle);
    if (!entry || entry->source == market::data_source::Source::sample) return {};
    return {entry->series->view(), entry->series->revision};
}

void refreshCongressPriceHistory(App& app, std::string_view ticker) {
    State& history = app.history;
    const base::Result<std::optional<Handle>> handle = priceSeries(app, ticker);
    if (!handle) app.status.show(handle.error());
    if (handle && *handle && !history.store->entry(**handle)->pending)
        if (const base::Result<void> sent =
                history.controller->refresh(*history.store, app.registry, **handle, app.clock.unixSeconds());
            !sent)
            app.status.show(sent.error());
    pumpHistory(app);
}

std::span<const Bar> barsFor(App& app, std::size_t security) {
    const std::optional<workspace::PaneId> bound = app.panes.bound.pane;
    const chart_pane::PaneChart* chart = bound ? chart_pane::find(app, *bound) : nullptr;
    if (security == app.view.selected && chart && chart->series && chart->binding &&
        chart->binding->security == security && app.history.ready())
        if (const history::history_store::Entry* entry = app.history.store->entry(*chart->series))
            return entry->series->view();
    return slotBars(app, security);
}

std::span<const Bar> slotBars(App& app, std::size_t security) {
    using market::data_source::Source;
    market::security_slots::SecuritySlot* slot = app.securitySlots.at(security);
    if (!slot) return {};
    if (!app.session.offline) return slot->source == Source::sample ? std::span<const Bar>{} : slot->bars;
    if (slot->bars.empty() && slot->source == Source::sample) {
        if (!security_lookup::ensureSlots(app)) return {};
        base::Result<std::vector<Bar>> sample = history::sample_history::sampleHistory(
            app.registry, security, threeMonthRange, Timeframe::d1, app.clock.unixSeconds());
        if (!sample) return {};
        // Growing the slots may have moved them.
        slot = app.securitySlots.at(security);
        slot->bars = std::move(*sample);
        slot->timeframe = Timeframe::d1;
    }
    return slot->bars;
}

void select(App& app, std::size_t security) {
    if (const base::Result<void> grown = security_lookup::ensureSlots(app); !grown)
        app.status.show(grown.error());
    workspace::Workspace* ws = pane_actions::current(app);
    std::optional<workspace::PaneId> target;
    if (ws) {
        if (const workspace::Pane* focused = ws->focusedPane())
            target = focused->id;
        else if (!ws->panes().empty())
            target = ws->panes().front().id;
        if (target && ws->pane(*target)->kind != workspace::PaneKind::chart) {
            for (const workspace::Pane& pane : ws->panes()) {
                if (pane.kind != workspace::PaneKind::chart) continue;
                target = pane.id;
                break;
            }
        }
    }
    if (!target) {
        app.view.selected = security;
        return;
    }
    // The target is bound before the selection changes, so that no other pane takes it.
    pane_actions::syncFocused(app);
    ws->focus(*target);
    app.settingsWindow.focused = false;
    pane_actions::bindFocused(app);
    app.view.selected = security;
    if (const base::Result<void> set = ws->setSymbol(*target, app.registry.record(security).key); !set)
        app.status.show(set.error());
    pane_actions::bindFocused(app);
    pane_actions::followFocusedCrypto(app);
    popouts::raiseFocusedPane(app);
}

void watchRequest(App& app, std::size_t security) {
    // Online, a security the venue lists no market of has nothing to ask for, which is no failure;
    // offline it still gets its sample bars.
    const market::securities::Symbol* record = app.registry.at(security);
    if (!record || (!app.session.offline && !record->contract)) return;
    if (const auto ensured = ensure(app, security, defaultRange, Timeframe::d1); !ensured)
        app.status.show(ensured.error());
}

bool requestOlderFor(App& app, std::uint64_t pane) {
    State& history = app.history;
    if (!history.ready() || app.session.offline) return false;
    const chart_pane::PaneChart* chart = chart_pane::find(app, pane);
    if (!chart || !chart->binding || chart->state.barView().empty()) return false;
    // Near the left edge: the oldest bar lies within one view's width of the view's left edge.
    if (chart->state.first > chart->state.visible) return false;
    const market::securities::Symbol* record = app.registry.at(chart->binding->security);
    if (!record) return false;
    if (const base::Result<Handle> opened =
            history.store->getOrCreate(record->key, chart->binding->range, chart->binding->interval);
        !opened)
        app.status.show(opened.error());
    return false;
}

namespace {

// The security a chart pane shows: the selection without a symbol, else its symbol's, registered
// when the registry does not know it yet.
base::Result<std::size_t> paneSecurity(App& app, const workspace::Pane& pane) {
    if (pane.symbol.empty()) return app.view.selected;
    if (const std::optional<std::size_t> known = app.registry.find(pane.symbol)) return *known;
    const std::size_t added = TRY(market::securities::registerText(app.registry, pane.symbol));
    TRY(security_lookup::ensureSlots(app));
    return added;
}

// Every chart pane showing the merged series' security at its range and bar duration records the
// merge as its live-update mark.
void markLiveUpdate(App& app, const history::history_store::Change& change) {
    State& history = app.history;
    if (!history.streamMerge || !history.ready()) return;
    const history::history_store::Entry* entry = history.store->entry(change.handle);
    if (!entry || entry->key.network != history.store->network()) return;
    const std::optional<std::size_t> security = app.registry.find(entry->key.text);
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!security || !ws) return;
    const std::int64_t barSeconds = market::market_types::seconds(entry->key.timeframe);
    for (const workspace::Pane& pane : ws->panes()) {
        if (pane.kind != workspace::PaneKind::chart || pane.range != entry->key.rangeIndex ||
            market::market_types::seconds(pane.interval) != barSeconds)
            continue;
        const base::Result<std::size_t> shown = paneSecurity(app, pane);
        if (!shown) {
            app.status.show(shown.error());
            continue;
        }
        if (*shown != *security) continue;
        if (chart_pane::PaneChart* chart = chart_pane::find(app, pane.id))
            chart->state.liveUpdate =
                chart::chart::LiveUpdate{*security, barSeconds, entry->key.rangeIndex, *history.streamMerge};
    }
}

} // namespace

void historyReplaced(App& app, const history::history_store::Change& change) {
    markLiveUpdate(app, change);
    chart_pane::seriesChanged(app, change);
}

} // namespace app::history_requests
