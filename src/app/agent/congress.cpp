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

void optionalText(ReplyWriter& out, const std::optional<std::string>& text) {
    out.optional(text, [&](const std::string& t) { out.text(t); });
}

void writeTrade(ReplyWriter& out, const congress::TradeRow& row) {
    out.beginObject();
    out.memberInteger("id", row.id);
    out.member("filing_id", row.filingId);
    out.memberInteger("politician_id", row.politicianId);
    out.member("politician", row.politicianName);
    out.member("party", partyTag(row.party));
    out.member("chamber", chamberTag(row.chamber));
    out.key("state");
    optionalText(out, row.state);
    out.key("ticker");
    optionalText(out, row.ticker);
    out.member("asset_name", row.assetName);
    out.key("asset_type");
    optionalText(out, row.assetType);
    out.key("owner");
    optionalText(out, row.owner);
    out.member("tx_type", congress::txTypeTag(row.side));
    out.key("amount");
    out.optional(row.amount, [&](const congress::AmountRange& a) {
        out.beginObject();
        out.memberUnsigned("min", a.min);
        out.key("max");
        out.optional(a.max, [&](std::uint64_t max) { out.unsignedInteger(max); });
        out.endObject();
    });
    out.member("tx_date", row.txDate);
    out.member("filed_date", row.filedDate);
    out.member("source_url", row.url);
    out.memberInteger("tx_ts", row.txTimestamp);
    out.memberInteger("filed_ts", row.filedTimestamp);
    out.endObject();
}

// A politician row: who the politician is, then their trade count, last filing and tracking.
void writePolitician(ReplyWriter& out, const congress::PoliticianSummary& p) {
    out.beginObject();
    out.key("politician");
    out.beginObject();
    out.memberInteger("id", p.id);
    out.member("name", p.name);
    out.member("chamber", chamberTag(p.chamber));
    out.member("party", partyTag(p.party));
    out.key("state");
    optionalText(out, p.state);
    out.key("district");
    optionalText(out, p.district);
    out.key("bioguide");
    optionalText(out, p.bioguide);
    out.endObject();
    out.memberInteger("trades", p.tradeCount);
    out.key("last_filed");
    optionalText(out, p.lastFiled);
    out.memberBoolean("tracked", p.tracked);
    out.endObject();
}

void writeFilter(ReplyWriter& out, const congress::TradeFilter& f) {
    out.beginObject();
    out.member("query", f.text);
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
    out.memberBoolean("tracked_only", f.trackedOnly);
    out.memberBoolean("tickers_only", f.tickersOnly);
    out.memberInteger("limit", f.limit);
    out.memberInteger("offset", f.offset);
    out.endObject();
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
         std::span{model.topTickers}.first(std::min(model.topTickers.size(), maxTopTickers))) {
        out.beginObject();
        out.member("ticker", t.ticker);
        out.memberUnsigned("count", t.trades);
        out.endObject();
    }
    out.endArray();
    out.key("performance");
    out.optional(model.statistics, [&](const congress::profile::Statistics& stats) {
        out.beginObject();
        out.memberUnsigned("scored", stats.scored);
        out.memberUnsigned("unscored", stats.unscored);
        out.memberNumber("weighted_return", stats.weightedReturn);
        out.memberNumber("hit_rate", stats.hitRate);
        out.memberNumber("avg_lag_days", stats.averageLag);
        out.endObject();
    });
    out.key("returns");
    out.beginArray();
    for (const congress::profile::TradeReturn& r : s.returns) {
        out.beginObject();
        out.memberInteger("trade_id", r.tradeId);
        out.memberNumber("ret", r.value);
        out.memberNumber("weight", r.weight);
        out.endObject();
    }
    out.endArray();
    out.memberBoolean("returns_available", s.scored > 0);
    out.memberUnsigned("history_symbols_available", s.historySymbols);
    out.memberUnsigned("history_symbols_total", model.tickers.size());
    out.endObject();
}

void writeState(ReplyWriter& out, const App& app, const Live& st) {
    out.beginObject();
    out.member("view", congress::congress_prefs::viewText(st.view));
    out.key("stats");
    out.beginObject();
    out.memberInteger("politicians", st.stats.politicians);
    out.memberInteger("filings", st.stats.filings);
    out.memberInteger("trades", st.stats.trades);
    out.memberInteger("scanned", st.stats.scanned);
    out.endObject();
    out.key("filter");
    writeFilter(out, st.filter);
    out.key("profile_id");
    out.optional(st.profileId, [&](std::int64_t id) { out.integer(id); });
    out.member("profile_name", st.profileName);
    out.key("profile");
    out.optional(st.profile, [&](const congress::profile::Model& m) { writeProfile(out, m); });
    out.key("ticker_summary");
    out.beginObject();
    out.memberInteger("members", st.tickerSummary.politicians);
    out.memberInteger("buys", st.tickerSummary.purchases);
    out.memberInteger("sells", st.tickerSummary.sales);
    out.memberNumber("net_amount", st.tickerSummary.netFlow);
    out.memberInteger("trades", st.tickerSummary.trades);
    out.endObject();
    out.memberUnsigned("page", st.page);
    out.memberInteger("page_size", st.rowsPerPage);
    out.memberInteger("row_start", st.windowStart);
    out.memberInteger("total_rows", st.total);
    out.memberNumber("scroll_max", st.maxVertical);
    out.memberNumber("horizontal_offset", st.horizontalOffset);
    out.memberNumber("vertical_offset", st.verticalOffset);
    out.memberNumber("table_width", st.contentWidth);
    out.member("scroll_region", regionTags[static_cast<std::size_t>(st.region)]);
    out.memberNumber("rows_top", st.rowsTop);
    out.memberNumber("viewport_height", st.bodyHeight);
    out.memberBoolean("unseen_only", st.unseenOnly);
    out.memberBoolean("more", st.moreBelow);
    out.memberBoolean("initialized", app.congress.db.has_value());
    out.member("source", "Congress disclosures");
    out.member("freshness",
               st.newestFiled ? std::string_view{*st.newestFiled} : std::string_view{"unavailable"});
    out.key("error_message");
    const std::string_view failure = congress_ui::shownFailure(app, st);
    out.optional(failure.empty() ? std::nullopt : std::optional{failure},
                 [&](std::string_view t) { out.text(t); });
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
        out.memberInteger("id", a.id);
        out.memberInteger("politician_id", a.politicianId);
        out.member("politician", a.politicianName);
        out.member("filing_id", a.filingId);
        out.memberInteger("created_at", a.createdAt);
        out.member("message", a.message);
        out.memberBoolean("seen", a.seen);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

void writeIngestion(ReplyWriter& out, const congress::ingest::Snapshot& s) {
    out.beginObject();
    out.member("stage", congress::ingest::stageTag(s.stage));
    out.memberBoolean("running", s.running);
    out.memberBoolean("loading", s.inFlight);
    out.memberBoolean("consent_required", s.consentRequired);
    out.memberBoolean("captcha_required", s.captcha);
    out.memberBoolean("capped", s.capped);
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
    out.memberUnsigned("changed", s.changed);
    out.endObject();
}

void writeSchedule(ReplyWriter& out, const DisclosureSchedule& s) {
    out.beginObject();
    out.memberBoolean("enabled", s.interval_seconds != 0);
    out.memberInteger("interval_seconds", s.interval_seconds);
    out.key("last_attempt");
    out.optional(s.last_attempt, [&](std::int64_t t) { out.integer(t); });
    out.key("next_attempt");
    out.optional(s.next_attempt, [&](std::int64_t t) { out.integer(t); });
    out.memberBoolean("awaiting_start", s.awaiting_start);
    out.endObject();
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
        writeSchedule(out, app.disclosures);
        out.key("trades");
        out.beginArray();
        for (const congress::TradeRow& row : trades) writeTrade(out, row);
        out.endArray();
    });
}

} // namespace app::congress_rpc
