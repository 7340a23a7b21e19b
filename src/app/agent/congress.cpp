#include "app/agent/congress.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace app::congress_rpc {
namespace {

using base::Error;
using base::fail;
using congress_ui::CongressView;
using congress_ui::Live;
using rpc::ReplyWriter;

constexpr double maxOffset = 10'000'000;
constexpr double maxLimit = 200;
constexpr double defaultLimit = 100;
// The profile's most traded tickers an agent is shown.
constexpr std::size_t maxTopTickers = 12;

constexpr std::array<std::string_view, 4> partyTags{"democrat", "republican", "independent", "unknown"};
constexpr std::array<std::string_view, 2> chamberTags{"house", "senate"};
constexpr std::array<std::string_view, 3> regionTags{"legacy", "body", "rows"};

std::string_view partyTag(congress::Party party) { return partyTags[static_cast<std::size_t>(party)]; }
std::string_view chamberTag(congress::Chamber chamber) {
    return chamberTags[static_cast<std::size_t>(chamber)];
}

// The replies' records: each member is written under its own name, in declaration order.
struct AmountReply {
    std::uint64_t min = 0;
    std::optional<std::uint64_t> max;
};
BOOST_DESCRIBE_STRUCT(AmountReply, (), (min, max))

struct TradeReply {
    std::int64_t id = 0;
    std::string_view filing_id;
    std::int64_t politician_id = 0;
    std::string_view politician;
    std::string_view party;
    std::string_view chamber;
    std::optional<std::string_view> state;
    std::optional<std::string_view> ticker;
    std::string_view asset_name;
    std::optional<std::string_view> asset_type;
    std::optional<std::string_view> owner;
    std::string_view tx_type;
    std::optional<AmountReply> amount;
    std::string_view tx_date;
    std::string_view filed_date;
    std::string_view source_url;
    std::int64_t tx_ts = 0;
    std::int64_t filed_ts = 0;
};
BOOST_DESCRIBE_STRUCT(TradeReply, (),
                      (id, filing_id, politician_id, politician, party, chamber, state, ticker, asset_name,
                       asset_type, owner, tx_type, amount, tx_date, filed_date, source_url, tx_ts, filed_ts))

struct IdentityReply {
    std::int64_t id = 0;
    std::string_view name;
    std::string_view chamber;
    std::string_view party;
    std::optional<std::string_view> state;
    std::optional<std::string_view> district;
    std::optional<std::string_view> bioguide;
};
BOOST_DESCRIBE_STRUCT(IdentityReply, (), (id, name, chamber, party, state, district, bioguide))

// A politician row: who the politician is, then their trade count, last filing and tracking.
struct PoliticianReply {
    IdentityReply politician;
    std::int64_t trades = 0;
    std::optional<std::string_view> last_filed;
    bool tracked = false;
};
BOOST_DESCRIBE_STRUCT(PoliticianReply, (), (politician, trades, last_filed, tracked))

struct FilterReply {
    std::string_view query;
    std::optional<std::string_view> ticker;
    std::optional<std::int64_t> politician_id;
    std::optional<std::string_view> party;
    std::optional<std::string_view> chamber;
    std::optional<std::string_view> side;
    bool tracked_only = false;
    bool tickers_only = false;
    std::int64_t limit = 0;
    std::int64_t offset = 0;
};
BOOST_DESCRIBE_STRUCT(FilterReply, (),
                      (query, ticker, politician_id, party, chamber, side, tracked_only, tickers_only, limit,
                       offset))

struct TickerCountReply {
    std::string_view ticker;
    std::uint64_t count = 0;
};
BOOST_DESCRIBE_STRUCT(TickerCountReply, (), (ticker, count))

struct PerformanceReply {
    std::uint64_t scored = 0;
    std::uint64_t unscored = 0;
    double weighted_return = 0;
    double hit_rate = 0;
    double avg_lag_days = 0;
};
BOOST_DESCRIBE_STRUCT(PerformanceReply, (), (scored, unscored, weighted_return, hit_rate, avg_lag_days))

struct ReturnReply {
    std::int64_t trade_id = 0;
    double ret = 0;
    double weight = 0;
};
BOOST_DESCRIBE_STRUCT(ReturnReply, (), (trade_id, ret, weight))

struct ProfileTotalsReply {
    bool returns_available = false;
    std::uint64_t history_symbols_available = 0;
    std::uint64_t history_symbols_total = 0;
};
BOOST_DESCRIBE_STRUCT(ProfileTotalsReply, (),
                      (returns_available, history_symbols_available, history_symbols_total))

struct TickerSummaryReply {
    std::int64_t members = 0;
    std::int64_t buys = 0;
    std::int64_t sells = 0;
    double net_amount = 0;
    std::int64_t trades = 0;
};
BOOST_DESCRIBE_STRUCT(TickerSummaryReply, (), (members, buys, sells, net_amount, trades))

// The view's members after its profile, which is written by hand for its arrays.
struct ViewReply {
    TickerSummaryReply ticker_summary;
    std::uint64_t page = 0;
    std::int64_t page_size = 0;
    std::int64_t row_start = 0;
    std::int64_t total_rows = 0;
    double scroll_max = 0;
    double horizontal_offset = 0;
    double vertical_offset = 0;
    double table_width = 0;
    std::string_view scroll_region;
    double rows_top = 0;
    double viewport_height = 0;
    bool unseen_only = false;
    bool more = false;
    bool initialized = false;
    std::string_view source;
    std::string_view freshness;
    std::optional<std::string_view> error_message;
};
BOOST_DESCRIBE_STRUCT(ViewReply, (),
                      (ticker_summary, page, page_size, row_start, total_rows, scroll_max, horizontal_offset,
                       vertical_offset, table_width, scroll_region, rows_top, viewport_height, unseen_only,
                       more, initialized, source, freshness, error_message))

struct AlertReply {
    std::int64_t id = 0;
    std::int64_t politician_id = 0;
    std::string_view politician;
    std::string_view filing_id;
    std::int64_t created_at = 0;
    std::string_view message;
    bool seen = false;
};
BOOST_DESCRIBE_STRUCT(AlertReply, (), (id, politician_id, politician, filing_id, created_at, message, seen))

// The ingestion's members before its list of errors.
struct IngestionReply {
    std::string_view stage;
    bool running = false;
    bool loading = false;
    bool consent_required = false;
    bool captcha_required = false;
    bool capped = false;
    std::uint64_t requests = 0;
    std::uint64_t discovered_house = 0;
    std::uint64_t discovered_senate = 0;
    std::uint64_t processed_house = 0;
    std::uint64_t processed_senate = 0;
    std::uint64_t new_filings = 0;
    std::uint64_t new_trades = 0;
    std::uint64_t scanned = 0;
    std::uint64_t alerts = 0;
    std::uint64_t merged_politicians = 0;
};
BOOST_DESCRIBE_STRUCT(IngestionReply, (),
                      (stage, running, loading, consent_required, captcha_required, capped, requests,
                       discovered_house, discovered_senate, processed_house, processed_senate, new_filings,
                       new_trades, scanned, alerts, merged_politicians))

struct ScheduleReply {
    bool enabled = false;
    std::int64_t interval_seconds = 0;
    std::optional<std::int64_t> last_attempt;
    std::optional<std::int64_t> next_attempt;
    bool awaiting_start = false;
};
BOOST_DESCRIBE_STRUCT(ScheduleReply, (),
                      (enabled, interval_seconds, last_attempt, next_attempt, awaiting_start))

std::optional<AmountReply> amountReply(const std::optional<congress::AmountRange>& amount) {
    if (!amount) return std::nullopt;
    return AmountReply{.min = amount->min, .max = amount->max};
}

void writeTrade(ReplyWriter& out, const congress::TradeRow& row) {
    out.record(TradeReply{
        .id = row.id,
        .filing_id = row.filingId,
        .politician_id = row.politicianId,
        .politician = row.politicianName,
        .party = partyTag(row.party),
        .chamber = chamberTag(row.chamber),
        .state = row.state,
        .ticker = row.ticker,
        .asset_name = row.assetName,
        .asset_type = row.assetType,
        .owner = row.owner,
        .tx_type = congress::txTypeTag(row.side),
        .amount = amountReply(row.amount),
        .tx_date = row.txDate,
        .filed_date = row.filedDate,
        .source_url = row.url,
        .tx_ts = row.txTimestamp,
        .filed_ts = row.filedTimestamp,
    });
}

void writePolitician(ReplyWriter& out, const congress::PoliticianSummary& p) {
    out.record(PoliticianReply{
        .politician =
            {
                .id = p.id,
                .name = p.name,
                .chamber = chamberTag(p.chamber),
                .party = partyTag(p.party),
                .state = p.state,
                .district = p.district,
                .bioguide = p.bioguide,
            },
        .trades = p.tradeCount,
        .last_filed = p.lastFiled,
        .tracked = p.tracked,
    });
}

FilterReply filterReply(const congress::TradeFilter& f) {
    const auto tag = [](const auto& value, auto name) -> std::optional<std::string_view> {
        if (!value) return std::nullopt;
        return name(*value);
    };
    return {
        .query = f.text,
        .ticker = f.ticker,
        .politician_id = f.politicianId,
        .party = tag(f.party, partyTag),
        .chamber = tag(f.chamber, chamberTag),
        .side = tag(f.side, congress::txTypeTag),
        .tracked_only = f.trackedOnly,
        .tickers_only = f.tickersOnly,
        .limit = f.limit,
        .offset = f.offset,
    };
}

void writeProfile(ReplyWriter& out, const congress::profile::Model& model) {
    const congress::profile::Statistics empty;
    const congress::profile::Statistics& s = model.statistics ? *model.statistics : empty;
    out.beginObject();
    out.key("identity");
    writePolitician(out, model.politician);
    out.memberUnsigned("trade_count", model.trades.size());
    out.key("top_tickers");
    out.beginArray();
    for (const congress::profile::TickerCount& t :
         std::span{model.topTickers}.first(std::min(model.topTickers.size(), maxTopTickers)))
        out.record(TickerCountReply{.ticker = t.ticker, .count = t.trades});
    out.endArray();
    out.key("performance");
    out.optional(model.statistics, [&](const congress::profile::Statistics& stats) {
        out.record(PerformanceReply{
            .scored = stats.scored,
            .unscored = stats.unscored,
            .weighted_return = stats.weightedReturn,
            .hit_rate = stats.hitRate,
            .avg_lag_days = stats.averageLag,
        });
    });
    out.key("returns");
    out.beginArray();
    for (const congress::profile::TradeReturn& r : s.returns)
        out.record(ReturnReply{.trade_id = r.tradeId, .ret = r.value, .weight = r.weight});
    out.endArray();
    out.members(ProfileTotalsReply{
        .returns_available = s.scored > 0,
        .history_symbols_available = s.historySymbols,
        .history_symbols_total = model.tickers.size(),
    });
    out.endObject();
}

void writeState(ReplyWriter& out, const App& app, const Live& st) {
    out.beginObject();
    out.member("view", congress::congress_prefs::viewText(st.view));
    out.key("stats");
    out.record(st.stats);
    out.key("filter");
    out.record(filterReply(st.filter));
    out.key("profile_id");
    out.optional(st.profileId, [&](std::int64_t id) { out.integer(id); });
    out.member("profile_name", st.profileName);
    out.key("profile");
    out.optional(st.profile, [&](const congress::profile::Model& m) { writeProfile(out, m); });
    const std::string_view failure = congress_ui::shownFailure(app, st);
    out.members(ViewReply{
        .ticker_summary =
            {
                .members = st.tickerSummary.politicians,
                .buys = st.tickerSummary.purchases,
                .sells = st.tickerSummary.sales,
                .net_amount = st.tickerSummary.netFlow,
                .trades = st.tickerSummary.trades,
            },
        .page = st.page,
        .page_size = st.rowsPerPage,
        .row_start = st.windowStart,
        .total_rows = st.total,
        .scroll_max = st.maxVertical,
        .horizontal_offset = st.horizontalOffset,
        .vertical_offset = st.verticalOffset,
        .table_width = st.contentWidth,
        .scroll_region = regionTags[static_cast<std::size_t>(st.region)],
        .rows_top = st.rowsTop,
        .viewport_height = st.bodyHeight,
        .unseen_only = st.unseenOnly,
        .more = st.moreBelow,
        .initialized = app.congress.db.has_value(),
        .source = "Congress disclosures",
        .freshness = st.newestFiled ? std::string_view{*st.newestFiled} : std::string_view{"unavailable"},
        .error_message = failure.empty() ? std::nullopt : std::optional{failure},
    });
    out.key("trades");
    out.beginArray();
    if (st.view == CongressView::feed || st.view == CongressView::profile)
        for (const congress::TradeRow& row : st.trades) writeTrade(out, row);
    out.endArray();
    out.key("politicians");
    out.beginArray();
    for (const congress::PoliticianSummary& p : st.politicians) writePolitician(out, p);
    out.endArray();
    out.key("directory_indices");
    out.record(st.directory);
    out.key("alerts");
    out.beginArray();
    for (const congress::Alert& a : st.alerts)
        out.record(AlertReply{
            .id = a.id,
            .politician_id = a.politicianId,
            .politician = a.politicianName,
            .filing_id = a.filingId,
            .created_at = a.createdAt,
            .message = a.message,
            .seen = a.seen,
        });
    out.endArray();
    out.endObject();
}

void writeIngestion(ReplyWriter& out, const congress::ingest::Snapshot& s) {
    out.beginObject();
    out.members(IngestionReply{
        .stage = congress::ingest::stageTag(s.stage),
        .running = s.running,
        .loading = s.inFlight,
        .consent_required = s.consentRequired,
        .captcha_required = s.captcha,
        .capped = s.capped,
        .requests = s.requests,
        .discovered_house = s.discoveredHouse,
        .discovered_senate = s.discoveredSenate,
        .processed_house = s.processedHouse,
        .processed_senate = s.processedSenate,
        .new_filings = s.newFilings,
        .new_trades = s.newTrades,
        .scanned = s.scanned,
        .alerts = s.alerts,
        .merged_politicians = s.mergedPoliticians,
    });
    out.key("errors");
    out.beginArray();
    for (const std::string& issue : s.issues) out.text(issue);
    out.endArray();
    out.memberUnsigned("changed", s.changed);
    out.endObject();
}

ScheduleReply scheduleReply(const DisclosureSchedule& s) {
    return {
        .enabled = s.interval_seconds != 0,
        .interval_seconds = s.interval_seconds,
        .last_attempt = s.last_attempt,
        .next_attempt = s.next_attempt,
        .awaiting_start = s.awaiting_start,
    };
}

} // namespace

base::Result<const char*> rpcCongress(App& app, const json::Value& arguments) {
    TRY(rpc::rpcPane(app, arguments, rpc::Focus::keep));
    const workspace::Pane* bound =
        app.panes.bound.pane ? pane_actions::paneForId(app, *app.panes.bound.pane) : nullptr;
    const bool disclosurePane = bound && congress_ui::isCongressKind(bound->kind);
    if (!disclosurePane && bound && !json::memberOrNull(arguments, "pane_id").isNull())
        return fail(Error::CongressNotVisible);
    const std::optional<workspace::PaneId> pane = disclosurePane ? std::optional{bound->id} : std::nullopt;

    congress::Db* db = congress_view::init(app);
    if (!db) return fail(Error::CongressUnavailable);
    const double offset =
        TRY(rpc::wholeNumber(arguments, "offset", 0, maxOffset, Error::InvalidPagination, 0.0));
    const double limit =
        TRY(rpc::wholeNumber(arguments, "limit", 1, maxLimit, Error::InvalidPagination, defaultLimit));

    Live& st = congress_ui::live(app);
    if (disclosurePane)
        if (const base::Result<void> reloaded = congress_ui::reload(app); !reloaded)
            congress_ui::setFailure(st, reloaded.error());
    if (disclosurePane && st.view == CongressView::profile) {
        if (const base::Result<congress::profile::Model*> model = congress_ui::ensureProfile(app))
            congress_ui::updateProfileStatistics(app, **model);
        else
            congress_ui::setFailure(st, model.error());
    }
    congress::TradeFilter filter;
    if (st.view == CongressView::profile && st.profileId) {
        filter.politicianId = st.profileId;
    } else if (st.filter.ticker) {
        filter.ticker = st.filter.ticker;
    } else {
        filter = st.filter;
        filter.politicianId.reset();
    }
    filter.limit = static_cast<std::int64_t>(limit);
    filter.offset = static_cast<std::int64_t>(offset);
    const congress::Rows<congress::TradeRow> trades = TRY(db->queryTrades(filter));

    return rpc::buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("pane_id");
        out.optional(pane, [&](workspace::PaneId id) { out.unsignedInteger(id); });
        out.member("scope", disclosurePane ? "pane" : "database");
        out.key("state");
        writeState(out, app, st);
        out.key("ingestion");
        if (app.congress.initialised)
            writeIngestion(out, app.congress.disclosures.snapshot());
        else
            out.null();
        out.key("schedule");
        out.record(scheduleReply(app.disclosures));
        out.key("trades");
        out.beginArray();
        for (const congress::TradeRow& row : trades) writeTrade(out, row);
        out.endArray();
    });
}

} // namespace app::congress_rpc
