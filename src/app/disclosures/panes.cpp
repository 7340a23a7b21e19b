#include "app/disclosures/panes.hpp"

#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace app::congress_ui {
namespace {

using base::Error;
using base::fail;
using congress::congress_prefs::Congress;
namespace prefs = congress::congress_prefs;

using base::ascii::containsIgnoringCase;
using base::ascii::equalsIgnoringCase;
using base::ascii::trim;

std::string cut(std::string_view text, std::size_t bytes) { return base::utf8::cutCopy(text, bytes); }

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

congress::Db* database(App& app) { return congress_view::init(app); }

// The reduced filters: a ticker feed counts that ticker alone, a profile its politician alone.
congress::TradeFilter viewFilter(const Live& state) {
    congress::TradeFilter filter;
    if (state.view == CongressView::profile) {
        filter.politicianId = state.profileId;
    } else if (state.filter.ticker) {
        filter.ticker = state.filter.ticker;
    } else {
        filter = state.filter;
    }
    return filter;
}

std::int64_t clampedStart(std::int64_t start, std::int64_t total) {
    return total <= 0 ? 0 : std::clamp<std::int64_t>(start, 0, total - 1);
}

base::Result<void> reloadDirectory(congress::Db& db, Live& state) {
    state.politicians =
        TRY(db.politicianRows({}, directoryLimit, congress::PoliticianScope::all, std::nullopt));
    state.directory.clear();
    const congress::TradeFilter& f = state.filter;
    for (std::size_t i = 0; i < state.politicians.size(); ++i) {
        const congress::PoliticianSummary& row = state.politicians[i];
        if (!containsIgnoringCase(row.name, f.text)) continue;
        if (f.party && *f.party != row.party) continue;
        if (f.chamber && *f.chamber != row.chamber) continue;
        if (f.trackedOnly && !row.tracked) continue;
        state.directory.push_back(i);
    }
    state.total = static_cast<std::int64_t>(state.directory.size());
    state.windowStart = clampedStart(state.windowStart, state.total);
    return {};
}

base::Result<void> reloadTrades(App& app, congress::Db& db, Live& state) {
    if (state.view == CongressView::profile) {
        congress::profile::Model* model = TRY(ensureProfile(app));
        state.profileName = cut(model->politician.name, prefs::maxNameBytes);
    }
    const congress::TradeFilter count = viewFilter(state);
    if (count.limit > congress::maxTradeLimit || count.offset < 0) return fail(Error::InvalidQuery);
    const base::Result<std::int64_t> total = db.tradeCount(count);
    if (!total || *total < 0) return fail(Error::DatabaseError);
    state.total = *total;
    state.tickerSummary = {};
    if (state.view == CongressView::feed && state.filter.ticker) {
        congress::TradeFilter ticker;
        ticker.ticker = state.filter.ticker;
        const base::Result<congress::TradeSummary> summary = db.tradeSummary(ticker);
        if (!summary || !std::isfinite(summary->netFlow) || summary->trades < 0 || summary->politicians < 0 ||
            summary->purchases < 0 || summary->sales < 0)
            return fail(Error::DatabaseError);
        state.tickerSummary = *summary;
    }
    state.windowStart = clampedStart(state.windowStart, state.total);
    return loadWindow(app, state.windowStart);
}

base::Result<void> reloadAlerts(App& app, congress::Db& db, Live& state) {
    state.total =
        TRY(db.alertCount(state.unseenOnly ? congress::AlertScope::unseenOnly : congress::AlertScope::all));
    state.unread = TRY(db.alertCount(congress::AlertScope::unseenOnly));
    state.windowStart = clampedStart(state.windowStart, state.total);
    return loadWindow(app, state.windowStart);
}

// A window of trades from `start`. A window next to the held one is read from the held row beside
// it, so that scrolling deep into a large store costs what it does near the top; a jump is read
// by offset.
base::Result<congress::Rows<congress::TradeRow>> tradeWindow(congress::Db& db, const Live& state,
                                                             std::int64_t start) {
    congress::TradeFilter filter = viewFilter(state);
    filter.limit = state.windowSize;
    filter.offset = start;
    const congress::Rows<congress::TradeRow>& held = state.trades;
    const auto count = static_cast<std::int64_t>(held.size());
    const congress::TradeOrder order = congress::tradeOrder(filter);
    if (count > 0 && start > state.windowStart && start - state.windowStart <= count) {
        const congress::TradeRow& anchor = held[static_cast<std::size_t>(start - state.windowStart - 1)];
        filter.offset = 0;
        filter.seek = congress::TradeSeek{congress::tradeKey(anchor, order), congress::SeekDirection::older};
        return db.queryTrades(filter);
    }
    if (count > 0 && start < state.windowStart && state.windowStart - start <= filter.limit) {
        congress::TradeFilter newer = filter;
        newer.offset = 0;
        newer.limit = state.windowStart - start;
        newer.seek =
            congress::TradeSeek{congress::tradeKey(held.front(), order), congress::SeekDirection::newer};
        congress::Rows<congress::TradeRow> rows = TRY(db.queryTrades(newer));
        if (static_cast<std::int64_t>(rows.size()) == newer.limit) {
            for (const congress::TradeRow& row : held) {
                if (static_cast<std::int64_t>(rows.size()) >= filter.limit) break;
                rows.push_back(row);
            }
            return rows;
        }
    }
    return db.queryTrades(filter);
}

} // namespace

bool isCongressKind(workspace::PaneKind kind) {
    using workspace::PaneKind;
    return kind == PaneKind::congress || kind == PaneKind::ticker || kind == PaneKind::profile ||
           kind == PaneKind::politicians || kind == PaneKind::alerts;
}

std::optional<CongressView> viewOfKind(workspace::PaneKind kind) {
    using workspace::PaneKind;
    switch (kind) {
    case PaneKind::profile:
        return CongressView::profile;
    case PaneKind::politicians:
        return CongressView::directory;
    case PaneKind::alerts:
        return CongressView::alerts;
    default:
        return std::nullopt;
    }
}

Live& live(App& app) { return const_cast<Live&>(live(std::as_const(app))); }

const Live& live(const App& app) {
    const State& s = app.congress.views;
    if (s.bound)
        if (const auto found = s.panes.find(*s.bound); found != s.panes.end()) return found->second;
    return s.scratch;
}

Congress captureView(const Live& state) {
    Congress record;
    record.view = state.view;
    record.page = state.page;
    record.horizontalOffset = state.horizontalOffset;
    record.verticalOffset = state.verticalOffset;
    record.continuousScroll = !state.pendingPage;
    record.scrollRegion = state.region;
    record.scrollHeaderHeight = state.headerHeight;
    record.unseenOnly = state.unseenOnly;
    record.profileId = state.profileId;
    record.profileName = cut(state.profileName, prefs::maxNameBytes);
    record.query = cut(state.filter.text, prefs::maxQueryBytes);
    record.ticker = cut(state.filter.ticker.value_or(""), prefs::maxTickerBytes);
    record.party = state.filter.party;
    record.chamber = state.filter.chamber;
    record.side = state.filter.side;
    record.trackedOnly = state.filter.trackedOnly;
    record.tickersOnly = state.filter.tickersOnly;
    return record;
}

void restore(Live& state, const Congress& record) {
    state.view = record.view;
    state.page = record.page;
    state.horizontalOffset = record.horizontalOffset;
    state.verticalOffset = record.verticalOffset;
    state.region = record.scrollRegion;
    state.headerHeight = record.scrollHeaderHeight;
    state.maxValid = false;
    state.pendingPage.reset();
    if (record.scrollRegion == ScrollRegion::legacy && !record.continuousScroll &&
        (record.page != 0 || record.verticalOffset != 0))
        state.pendingPage = record.page;
    if (record.scrollHeaderHeight > 0) state.rowsTop = record.scrollHeaderHeight;
    if (record.continuousScroll) {
        const double under =
            record.verticalOffset - (record.scrollRegion == ScrollRegion::rows ? 0 : state.rowsTop);
        state.windowStart = static_cast<std::int64_t>(std::max(std::floor(under / rowHeight), 0.0));
    } else {
        state.windowStart = static_cast<std::int64_t>(record.page) * state.rowsPerPage;
    }
    state.drawnIds.clear();
    state.windowSize = 0;
    state.unseenOnly = record.unseenOnly;
    state.profileId = record.profileId;
    state.profileName = record.profileName;
    congress::TradeFilter filter;
    filter.text = record.query;
    if (!record.ticker.empty()) filter.ticker = record.ticker;
    if (record.view == CongressView::profile) filter.politicianId = record.profileId;
    filter.party = record.party;
    filter.chamber = record.chamber;
    filter.side = record.side;
    filter.trackedOnly = record.trackedOnly;
    filter.tickersOnly = record.tickersOnly;
    state.filter = std::move(filter);
    clearRows(state);
    state.reloadNeeded = true;
    state.moreBelow = false;
    state.failure.clear();
    state.notice.clear();
    state.record = record;
}

void syncPane(App& app, workspace::Pane& pane) {
    State& s = app.congress.views;
    if (!isCongressKind(pane.kind) || s.bound != pane.id) return;
    Live& state = live(app);
    Congress record = captureView(state);
    state.record = record;
    pane.congress = prefs::write(record);
}

void bindPane(App& app, const workspace::Pane& pane) {
    State& s = app.congress.views;
    if (s.bound != pane.id) {
        // Navigation asked for in another pane no longer applies.
        s.requests.profile.reset();
        s.requests.tickerPane.reset();
    }
    if (!isCongressKind(pane.kind)) {
        s.bound.reset();
        return;
    }
    s.bound = pane.id;
    // A disclosure pane shown for the first time tries a store that failed to open again.
    if (!s.panes.contains(pane.id)) congress_view::retryOpen(app);
    Live& state = s.panes[pane.id];
    Congress record;
    if (pane.congress) {
        if (base::Result<Congress> read = prefs::restore(*pane.congress)) record = *std::move(read);
    }
    if (const std::optional<CongressView> view = viewOfKind(pane.kind)) {
        record.view = *view;
    } else if (pane.kind == workspace::PaneKind::ticker) {
        record.view = CongressView::feed;
        if (record.ticker.empty()) record.ticker = cut(pane.symbol, prefs::maxTickerBytes);
    } else if (record.view != CongressView::directory && record.view != CongressView::alerts) {
        record.view =
            record.view == CongressView::profile && (record.profileId || !trim(record.profileName).empty())
                ? CongressView::profile
                : CongressView::feed;
    }
    if (record.view == CongressView::profile && !record.profileId && trim(record.profileName).empty())
        record.view = CongressView::feed;
    if (state.record && *state.record == record) return;
    restore(state, record);
    if (state.view == CongressView::profile && !state.profileId)
        if (const auto profile = ensureProfile(app); !profile) setFailure(state, profile.error());
}

base::Result<void> setField(App& app, std::string_view name, std::string_view text) {
    if (!base::utf8::valid(text)) return fail(Error::InvalidInput);
    Live& state = live(app);
    const bool zero = text.find('\0') != std::string_view::npos;
    if (name == "congress.query") {
        if (text.size() > prefs::maxQueryBytes || zero) return fail(Error::InvalidInput);
        state.filter.text = std::string{text};
    } else if (name == "congress.ticker") {
        if (text.size() > prefs::maxTickerBytes || zero) return fail(Error::InvalidInput);
        state.filter.ticker = text.empty() ? std::nullopt : std::optional<std::string>{text};
    } else {
        return fail(Error::UnknownField);
    }
    resetPosition(state);
    return {};
}

base::Result<void> setFieldRoute(App& app, std::string_view name, std::string_view text) {
    TRY(setField(app, name, text));
    if (const base::Result<void> reloaded = reload(app); !reloaded) setFailure(live(app), reloaded.error());
    return {};
}

void resetPosition(Live& state) {
    state.page = 0;
    state.verticalOffset = 0;
    state.region = ScrollRegion::legacy;
    state.headerHeight = 0;
    state.maxVertical = 0;
    state.maxValid = false;
    state.windowStart = 0;
    state.windowSize = 0;
    state.pendingPage.reset();
    state.reloadNeeded = true;
    state.failure.clear();
}

void openFeed(App& app) {
    database(app);
    Live& state = live(app);
    state.view = CongressView::feed;
    state.profileId.reset();
    state.filter.text.clear();
    state.filter.ticker.reset();
    state.filter.politicianId.reset();
    resetPosition(state);
}

void clearRows(Live& state) {
    state.trades.clear();
    state.politicians.clear();
    state.alerts.clear();
    state.directory.clear();
}

base::Result<void> reload(App& app) {
    Live& state = live(app);
    if (state.storeRevision != app.congress.storeRevision || state.generation != app.congress.generation) {
        // The store changed under the pane: a profile on show reads its trades and tickers again,
        // so its statistics count what its table lists.
        state.profile.reset();
        state.reloadNeeded = true;
    }
    if (!state.reloadNeeded) return {};
    clearRows(state);
    state.moreBelow = false;
    ++app.congress.views.reads;
    congress::Db* db = database(app);
    if (!db) return fail(Error::DatabaseOpenFailed);
    if (base::Result<congress::Stats> stats = db->stats()) state.stats = *stats;
    switch (state.view) {
    case CongressView::directory:
        TRY(reloadDirectory(*db, state));
        break;
    case CongressView::feed:
    case CongressView::profile:
        TRY(reloadTrades(app, *db, state));
        break;
    case CongressView::alerts:
        TRY(reloadAlerts(app, *db, state));
        break;
    }
    congress::TradeFilter newest;
    newest.limit = 1;
    const congress::Rows<congress::TradeRow> first = TRY(db->queryTrades(newest));
    state.newestFiled =
        first.empty() ? std::nullopt : std::optional<std::string>{cut(first.front().filedDate, 31)};
    state.moreBelow = state.windowStart + state.rowsPerPage < state.total;
    state.storeRevision = app.congress.storeRevision;
    state.generation = app.congress.generation;
    state.reloadNeeded = false;
    return {};
}

base::Result<void> loadWindow(App& app, std::int64_t start) {
    congress::Db* db = congress_view::database(app);
    if (!db) return fail(Error::DatabaseOpenFailed);
    Live& state = live(app);
    state.windowSize =
        std::min<std::int64_t>(state.rowsPerPage + 2, static_cast<std::int64_t>(maxWindowRows));
    switch (state.view) {
    case CongressView::alerts:
        state.alerts = TRY(
            db->alertWindow(state.unseenOnly ? congress::AlertScope::unseenOnly : congress::AlertScope::all,
                            start, state.windowSize));
        break;
    case CongressView::feed:
    case CongressView::profile:
        state.trades = TRY(tradeWindow(*db, state, start));
        break;
    case CongressView::directory:
        break;
    }
    state.windowStart = start;
    return {};
}

void refresh(App& app) {
    Live& state = live(app);
    state.profile.reset();
    state.failure.clear();
    if (congress::Db* db = congress_view::database(app)) {
        const base::Result<congress::Stats> stats = db->stats();
        if (!stats) return setFailure(state, stats.error());
        state.stats = *stats;
    } else {
        // A store that appeared since the last try is picked up.
        congress_view::close(app);
        congress_view::init(app);
    }
    state.reloadNeeded = true;
}

void releaseRemoved(App& app) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return;
    State& s = app.congress.views;
    std::erase_if(s.panes, [&](const auto& entry) { return ws->pane(entry.first) == nullptr; });
}

void deinit(App& app) {
    State& s = app.congress.views;
    s.requests = {};
    for (auto& [id, state] : s.panes) {
        clearRows(state);
        state.profile.reset();
        state.drawnIds.clear();
        state.windowSize = 0;
        state.reloadNeeded = true;
    }
    clearRows(s.scratch);
    s.scratch.profile.reset();
}

base::Result<congress::Rows<congress::PoliticianSummary>> selectedPolitician(App& app,
                                                                             std::string_view name) {
    congress::Db* db = database(app);
    if (!db) return fail(Error::DatabaseOpenFailed);
    const congress::NameParts parts = TRY(congress::politicianNameParts(name));
    congress::Rows<congress::PoliticianSummary> candidates;
    if (const std::optional<std::int64_t> id = wholeNumber(parts.trimmed))
        candidates = TRY(db->politicianRows({}, 1, congress::PoliticianScope::all, id));
    else
        candidates = TRY(db->politicianRows(parts.trimmed, 50, congress::PoliticianScope::all, std::nullopt));
    if (candidates.empty()) return fail(Error::PoliticianNotFound);
    auto chosen = std::ranges::find_if(candidates, [&](const congress::PoliticianSummary& row) {
        const base::Result<congress::NameParts> own = congress::politicianNameParts(row.name);
        return own && equalsIgnoringCase(own->lastWord, parts.trimmed);
    });
    if (chosen == candidates.end()) chosen = candidates.begin();
    congress::Rows<congress::PoliticianSummary> one;
    one.push_back(std::move(*chosen));
    return one;
}

base::Result<congress::profile::Model*> ensureProfile(App& app) {
    Live& state = live(app);
    if (!state.profileId) {
        if (trim(state.profileName).empty()) return fail(Error::PoliticianNotFound);
        const congress::Rows<congress::PoliticianSummary> one =
            TRY(selectedPolitician(app, state.profileName));
        state.profileId = one.front().id;
        state.filter.politicianId = state.profileId;
        state.profileName = cut(one.front().name, prefs::maxNameBytes);
    }
    if (state.profile && state.profile->politician.id == *state.profileId) {
        state.profileName = cut(state.profile->politician.name, prefs::maxNameBytes);
        return &*state.profile;
    }
    state.profile.reset();
    congress::Db* db = congress_view::database(app);
    if (!db) return fail(Error::DatabaseOpenFailed);
    congress::profile::Model model;
    congress::Rows<congress::PoliticianSummary> summary =
        TRY(db->politicianRows({}, 1, congress::PoliticianScope::all, state.profileId));
    if (summary.empty()) return fail(Error::PoliticianNotFound);
    model.politician = std::move(summary.front());
    congress::TradeFilter all;
    all.politicianId = state.profileId;
    model.trades = TRY(db->queryTrades(all, congress::Paging::unlimited));
    std::map<std::string, std::uint64_t> counts;
    for (const congress::TradeRow& trade : model.trades)
        if (trade.ticker && !trade.ticker->empty()) ++counts[*trade.ticker];
    for (const auto& [ticker, n] : counts) {
        model.topTickers.push_back({ticker, n});
        model.tickers.push_back(ticker);
    }
    std::ranges::stable_sort(model.topTickers,
                             [](const auto& a, const auto& b) { return a.trades > b.trades; });
    state.profileName = cut(model.politician.name, prefs::maxNameBytes);
    const base::Result<bool> tracked = db->isTracked(model.politician.id);
    state.profileTracked = tracked && *tracked;
    model.politician.tracked = state.profileTracked;
    state.profile = std::move(model);
    return &*state.profile;
}

void updateProfileStatistics(App& app, congress::profile::Model& model) {
    const PriceHistoryProvider provider = app.congress.views.priceHistory;
    const congress::profile::HistoryLookup lookup = [&app, provider](std::string_view ticker) {
        return provider.lookup ? provider.lookup(app, ticker) : congress::profile::PriceHistory{};
    };
    if (const base::Result<void> updated = model.update(lookup, app.clock.unixSeconds()); !updated)
        setFailure(live(app), updated.error());
}

void refreshProfileHistory(App& app) {
    Live& state = live(app);
    const PriceHistoryProvider provider = app.congress.views.priceHistory;
    if (state.view != CongressView::profile || !provider.refresh) return;
    const base::Result<congress::profile::Model*> model = ensureProfile(app);
    if (!model) return setFailure(state, model.error());
    // Copied: a refresh may answer at once, and an answer may reload the profile.
    std::vector<std::string> tickers = (*model)->tickers;
    if (tickers.size() > congress::profile::maxConsultedTickers)
        tickers.resize(congress::profile::maxConsultedTickers);
    for (const std::string& ticker : tickers) provider.refresh(app, ticker);
}

void scrollTo(App& app, bool vertical, double value) {
    Live& state = live(app);
    if (!std::isfinite(value)) return;
    if (vertical) {
        state.verticalOffset =
            std::clamp(value, 0.0, state.maxValid ? state.maxVertical : prefs::maxVerticalOffset);
        state.pendingPage.reset();
    } else {
        state.horizontalOffset = std::clamp(
            value, 0.0,
            std::min(std::max(state.contentWidth - state.paneWidth + 28, 0.0), prefs::maxHorizontalOffset));
    }
}

void scrollBy(App& app, double dx, double dy) {
    const Live& state = live(app);
    if (std::isfinite(dy) && dy != 0) scrollTo(app, true, state.verticalOffset + dy);
    if (std::isfinite(dx) && dx != 0) scrollTo(app, false, live(app).horizontalOffset + dx);
}

std::string_view shownFailure(const App& app, const Live& state) {
    return state.failure.empty() ? std::string_view{app.congress.message} : std::string_view{state.failure};
}

void setFailure(Live& state, base::Error error) {
    state.failure = cut(congress::failureText(error), maxMessageBytes);
}

bool drawnRowMatches(const Live& state, std::size_t position, std::int64_t id) {
    if (state.drawnIds.empty()) return true;
    return position < state.drawnIds.size() && state.view == state.drawnView &&
           state.drawnIds[position] == id;
}

std::optional<congress::TradeRow> tradeAt(const Live& state, std::size_t position) {
    if (position >= state.trades.size()) return std::nullopt;
    const congress::TradeRow& row = state.trades[position];
    if (!drawnRowMatches(state, position, row.id)) return std::nullopt;
    return row;
}

} // namespace app::congress_ui
