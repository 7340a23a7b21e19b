#include "app/agent/market_data.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/app.hpp"

#include <string>

namespace app::rpc {
namespace {

using market::market_content::CurveRow;
using market::market_content::NewsItem;

void writeCurve(ReplyWriter& out, const CurveRow& curve) {
    out.beginObject();
    out.memberInteger("ts", curve.date);
    out.key("values");
    out.beginArray();
    for (const std::optional<double>& value : curve.yields)
        out.optional(value, [&](double v) { out.number(v); });
    out.endArray();
    out.endObject();
}

void writeHeadline(ReplyWriter& out, const NewsItem& item) {
    out.beginObject();
    out.member("title", item.title);
    out.member("publisher", item.publisher);
    out.member("link", item.link);
    out.memberInteger("ts", item.time);
    out.key("tickers");
    out.beginArray();
    for (const std::string& ticker : item.relatedTickers) out.text(ticker);
    out.endArray();
    out.endObject();
}

void writeSnapshot(ReplyWriter& out, const market::market_panels::MonitorSnapshot& snapshot) {
    out.beginObject();
    out.member("view", snapshot.curveView ? "yield_curve" : "news");
    out.member("symbol", snapshot.key);
    out.member("source", snapshot.source);
    out.memberBoolean("simulated", snapshot.sample.value_or(false));
    out.memberBoolean("loading", snapshot.loading);
    out.memberBoolean("failed", snapshot.failed);
    out.key("error_message");
    out.optional(snapshot.status, [&](const std::string& text) { out.text(text); });
    out.memberInteger("updated_at", snapshot.updatedAt);
    out.memberUnsigned("scroll_y", snapshot.scrollOffset);
    out.memberUnsigned("scroll_max", snapshot.maxScroll);
    out.memberUnsigned("page", snapshot.pageIndex);
    out.memberUnsigned("page_size", snapshot.pageSize);
    out.member("filter", snapshot.filter);
    out.memberBoolean("news_global", snapshot.global);
    out.memberBoolean("news_crypto", snapshot.cryptoSource);
    out.key("headlines");
    out.beginArray();
    if (snapshot.headlines)
        for (const NewsItem& item : snapshot.headlines->items) writeHeadline(out, item);
    out.endArray();
    out.key("filtered_headlines");
    out.beginArray();
    for (const std::uint64_t row : snapshot.filteredRows) out.unsignedInteger(row);
    out.endArray();
    out.key("yield_curves");
    out.beginObject();
    out.key("current");
    if (snapshot.curvePresent) {
        writeCurve(out, snapshot.current);
    } else {
        out.null();
    }
    out.key("month_ago");
    out.optional(snapshot.monthAgo, [&](const CurveRow& row) { writeCurve(out, row); });
    out.key("year_ago");
    out.optional(snapshot.yearAgo, [&](const CurveRow& row) { writeCurve(out, row); });
    out.endObject();
    out.memberUnsigned("selected_tenor", snapshot.selectedTenor);
    out.memberBoolean("curve_month", snapshot.showMonthAgo);
    out.memberBoolean("curve_year_ago", snapshot.showYearAgo);
    out.endObject();
}

} // namespace

base::Result<const char*> rpcMarketData(App& app, const json::Value& arguments) {
    TRY(rpcPane(app, arguments, Focus::keep));
    const market::market_panels::State* state = monitor_panes::currentMonitor(app);
    if (!state) return base::fail(base::Error::MarketPanelNotVisible);
    const market::market_panels::ScrollLimit limit = [](const market::market_panels::State& s, double w,
                                                        double h) {
        return monitor_panes::scrollLimit(s, w, h);
    };
    const market::market_panels::MonitorSnapshot snapshot = state->snapshot(app.registry, limit);
    const std::optional<ui::PaneId> pane = app.panes.bound.pane;
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("pane_id");
        out.optional(pane, [&](ui::PaneId id) { out.unsignedInteger(id); });
        out.key("data");
        writeSnapshot(out, snapshot);
    });
}

} // namespace app::rpc
