#include "app/congress_rpc.hpp"

#include "app/app.hpp"
#include "app/congress_ui.hpp"
#include "app/congress_view.hpp"
#include "app/pane_actions.hpp"
#include "app/rpc/arguments.hpp"
#include "app/rpc/reply_writer.hpp"

#include <array>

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

constexpr std::array<std::string_view, 4> partyTags{"democrat", "republican", "independent", "unknown"};
constexpr std::array<std::string_view, 2> chamberTags{"house", "senate"};
constexpr std::array<std::string_view, 3> regionTags{"legacy", "body", "rows"};

std::string_view partyTag(congress::Party party) { return partyTags[static_cast<std::size_t>(party)]; }
std::string_view chamberTag(congress::Chamber chamber) {
    return chamberTags[static_cast<std::size_t>(chamber)];
}

void optionalText(ReplyWriter& out, const std::optional<std::string>& text) {
    out.optional(text, [&](const std::string& t) { out.text(t); });
}

void writeTrade(ReplyWriter& out, const congress::TradeRow& row) {
    out.beginObject();
    out.key("id");
    out.integer(row.id);
    out.key("filing_id");
    out.text(row.filingId);
    out.key("politician_id");
    out.integer(row.politicianId);
    out.key("politician");
    out.text(row.politicianName);
    out.key("party");
    out.text(partyTag(row.party));
    out.key("chamber");
    out.text(chamberTag(row.chamber));
    out.key("state");
    optionalText(out, row.state);
    out.key("ticker");
    optionalText(out, row.ticker);
    out.key("asset_name");
    out.text(row.assetName);
    out.key("asset_type");
    optionalText(out, row.assetType);
    out.key("owner");
    optionalText(out, row.owner);
    out.key("tx_type");
    out.text(congress::txTypeTag(row.side));
    out.key("amount");
    out.optional(row.amount, [&](const congress::AmountRange& a) {
        out.beginObject();
        out.key("min");
        out.unsignedInteger(a.min);
        out.key("max");
        out.optional(a.max, [&](std::uint64_t max) { out.unsignedInteger(max); });
        out.endObject();
    });
    out.key("tx_date");
    out.text(row.txDate);
    out.key("filed_date");
    out.text(row.filedDate);
    out.key("source_url");
    out.text(row.url);
    out.key("tx_ts");
    out.integer(row.txTimestamp);
    out.key("filed_ts");
    out.integer(row.filedTimestamp);
    out.endObject();
}

// One flat object: who the politician is, then their trade count, last filing and tracking.
void writePolitician(ReplyWriter& out, const congress::PoliticianSummary& p) {
    out.beginObject();
    out.key("id");
    out.integer(p.id);
    out.key("name");
    out.text(p.name);
    out.key("chamber");
    out.text(chamberTag(p.chamber));
    out.key("party");
    out.text(partyTag(p.party));
    out.key("state");
    optionalText(out, p.state);
    out.key("district");
    optionalText(out, p.district);
    out.key("bioguide");
    optionalText(out, p.bioguide);
    out.key("trades");
    out.integer(p.tradeCount);
    out.key("last_filed");
    optionalText(out, p.lastFiled);
    out.key("tracked");
    out.boolean(p.tracked);
    out.endObject();
}

void writeFilter(ReplyWriter& out, const congress::TradeFilter& f) {
    out.beginObject();
    out.key("query");
    out.text(f.text);
    out.key("ticker");
    optionalText(out, f.ticker);
    out.key("politician_id");
    out.optional(f.politicianId, [&](std::int64_t id) { out.integer(id); });
    out.key("party");
    out.optional(f.party, [&](congress::Party p) { out.text(partyTag(p)); });
    out.key("chamber");
    out.optional(f.chamber, [&](congress::Chamber c) { out.text(chamberTag(c)); });
    out.key("side");
    out.optional(f.side, [&](congress::TxType t) { out.text(congress::txTypeTag(t)); });
    out.key("tracked_only");
    out.boolean(f.trackedOnly);
    out.key("tickers_only");
    out.boolean(f.tickersOnly);
    out.key("limit");
    out.integer(f.limit);
    out.key("offset");
    out.integer(f.offset);
    out.endObject();
}

void writeProfile(ReplyWriter& out, const congress::profile::Model& model) {
    const congress::profile::Statistics empty;
    const congress::profile::Statistics& s = model.statistics ? *model.statistics : empty;
    out.beginObject();
    out.key("identity");
    writePolitician(out, model.politician);
    out.key("trade_count");
    out.unsignedInteger(model.trades.size());
    out.key("top_tickers");
    out.beginArray();
    for (const congress::profile::TickerCount& t : model.topTickers) {
        out.beginObject();
        out.key("ticker");
        out.text(t.ticker);
        out.key("count");
        out.unsignedInteger(t.trades);
        out.endObject();
    }
    out.endArray();
    out.key("performance");
    out.optional(model.statistics, [&](const congress::profile::Statistics& stats) {
        out.beginObject();
        out.key("scored");
        out.unsignedInteger(stats.scored);
        out.key("unscored");
        out.unsignedInteger(stats.unscored);
        out.key("weighted_return");
        out.number(stats.weightedReturn);
        out.key("hit_rate");
        out.number(stats.hitRate);
        out.key("avg_lag_days");
        out.number(stats.averageLag);
        out.endObject();
    });
    out.key("returns");
    out.beginArray();
    for (const congress::profile::TradeReturn& r : s.returns) {
        out.beginObject();
        out.key("trade_id");
        out.integer(r.tradeId);
        out.key("ret");
        out.number(r.value);
        out.key("weight");
        out.number(r.weight);
        out.endObject();
    }
    out.endArray();
    out.key("returns_available");
    out.boolean(s.scored > 0);
    out.key("history_symbols_available");
    out.unsignedInteger(s.historySymbols);
    out.key("history_symbols_total");
    out.unsignedInteger(model.tickers.size());
    out.endObject();
}

void writeState(ReplyWriter& out, const App& app, const Live& st) {
    out.beginObject();
    out.key("view");
    out.text(congress::congress_prefs::viewText(st.view));
    out.key("stats");
    out.beginObject();
    out.key("politicians");
    out.integer(st.stats.politicians);
    out.key("filings");
    out.integer(st.stats.filings);
    out.key("trades");
    out.integer(st.stats.trades);
    out.key("scanned");
    out.integer(st.stats.scanned);
    out.endObject();
    out.key("filter");
    writeFilter(out, st.filter);
    out.key("profile_id");
    out.optional(st.profileId, [&](std::int64_t id) { out.integer(id); });
    out.key("profile_name");
    out.text(st.profileName);
    out.key("profile");
    out.optional(st.profile, [&](const congress::profile::Model& m) { writeProfile(out, m); });
    out.key("ticker_summary");
    out.beginObject();
    out.key("members");
    out.integer(st.tickerSummary.politicians);
    out.key("buys");
    out.integer(st.tickerSummary.purchases);
    out.key("sells");
    out.integer(st.tickerSummary.sales);
    out.key("net_amount");
    out.number(st.tickerSummary.netFlow);
    out.key("trades");
    out.integer(st.tickerSummary.trades);
    out.endObject();
    out.key("page");
    out.unsignedInteger(st.page);
    out.key("page_size");
    out.integer(st.rowsPerPage);
    out.key("row_start");
    out.integer(st.windowStart);
    out.key("total_rows");
    out.integer(st.total);
    out.key("scroll_max");
    out.number(st.maxVertical);
    out.key("horizontal_offset");
    out.number(st.horizontalOffset);
    out.key("vertical_offset");
    out.number(st.verticalOffset);
    out.key("table_width");
    out.number(st.contentWidth);
    out.key("scroll_region");
    out.text(regionTags[static_cast<std::size_t>(st.region)]);
    out.key("rows_top");
    out.number(st.rowsTop);
    out.key("viewport_height");
    out.number(st.bodyHeight);
    out.key("unseen_only");
    out.boolean(st.unseenOnly);
    out.key("more");
    out.boolean(st.moreBelow);
    out.key("initialized");
    out.boolean(app.congress.db.has_value());
    out.key("source");
    out.text(app.congress.statusLine.empty() ? std::string_view{"Local snapshot"}
                                             : std::string_view{app.congress.statusLine});
    out.key("freshness");
    out.text(st.newestFiled ? std::string_view{*st.newestFiled} : std::string_view{"unavailable"});
    out.key("error_message");
    out.optional(st.failure.empty() ? std::nullopt : std::optional<std::string>{st.failure},
                 [&](const std::string& t) { out.text(t); });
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
    out.beginArray();
    for (const std::size_t i : st.directory) out.unsignedInteger(i);
    out.endArray();
    out.key("alerts");
    out.beginArray();
    for (const congress::Alert& a : st.alerts) {
        out.beginObject();
        out.key("id");
        out.integer(a.id);
        out.key("politician_id");
        out.integer(a.politicianId);
        out.key("politician");
        out.text(a.politicianName);
        out.key("filing_id");
        out.text(a.filingId);
        out.key("created_at");
        out.integer(a.createdAt);
        out.key("message");
        out.text(a.message);
        out.key("seen");
        out.boolean(a.seen);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

void writeIngestion(ReplyWriter& out, const congress::ingest::Snapshot& s) {
    out.beginObject();
    out.key("stage");
    out.text(congress::ingest::stageTag(s.stage));
    out.key("running");
    out.boolean(s.running);
    out.key("loading");
    out.boolean(s.inFlight);
    out.key("consent_required");
    out.boolean(s.consentRequired);
    out.key("captcha_required");
    out.boolean(s.captcha);
    out.key("capped");
    out.boolean(s.capped);
    const std::array<std::pair<std::string_view, std::uint64_t>, 10> counts{{
        {"requests", s.requests},
        {"discovered_house", s.discoveredHouse},
        {"discovered_senate", s.discoveredSenate},
        {"processed_house", s.processedHouse},
        {"processed_senate", s.processedSenate},
        {"new_filings", s.newFilings},
        {"new_trades", s.newTrades},
        {"scanned", s.scanned},
        {"alerts", s.alerts},
        {"merged_politicians", s.mergedPoliticians},
    }};
    for (const auto& [name, value] : counts) {
        out.key(name);
        out.unsignedInteger(value);
    }
    out.key("errors");
    out.beginArray();
    for (const std::string& issue : s.issues) out.text(issue);
    out.endArray();
    out.key("changed");
    out.unsignedInteger(s.changed);
    out.endObject();
}

void writeSchedule(ReplyWriter& out, const DisclosureSchedule& s) {
    out.beginObject();
    out.key("enabled");
    out.boolean(s.interval_seconds != 0);
    out.key("interval_seconds");
    out.integer(s.interval_seconds);
    out.key("last_attempt");
    out.optional(s.last_attempt, [&](std::int64_t t) { out.integer(t); });
    out.key("next_attempt");
    out.optional(s.next_attempt, [&](std::int64_t t) { out.integer(t); });
    out.key("awaiting_start");
    out.boolean(s.awaiting_start);
    out.endObject();
}

} // namespace

base::Result<const char*> rpcCongress(App& app, const json::Value& arguments) {
    TRY(rpc::rpcPane(app, arguments, rpc::Focus::keep));
    const workspace::Pane* bound =
        app.panes.bound.pane ? pane_actions::paneForId(app, *app.panes.bound.pane) : nullptr;
    const bool disclosurePane = bound && congress_ui::isCongressKind(bound->kind);
    if (!disclosurePane && bound && json::memberOrNull(arguments, "pane_id").isNull() == false)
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
        out.key("scope");
        out.text(disclosurePane ? "pane" : "database");
        out.key("state");
        writeState(out, app, st);
        out.key("ingestion");
        if (app.congress.initialised)
            writeIngestion(out, app.congress.disclosures.snapshot());
        else
            out.null();
        out.key("schedule");
        writeSchedule(out, app.disclosures);
        out.key("trades");
        out.beginArray();
        for (const congress::TradeRow& row : trades) writeTrade(out, row);
        out.endArray();
    });
}

} // namespace app::congress_rpc
