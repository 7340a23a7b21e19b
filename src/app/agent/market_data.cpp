#include "app/agent/market_data.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/app.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace app::rpc {
namespace {

using market::market_content::CurveRow;
using market::market_content::NewsItem;

// The reply's records: each member is written under its own name, in declaration order.
struct CurveReply {
    std::int64_t ts = 0;
    std::span<const std::optional<double>> values;
};
BOOST_DESCRIBE_STRUCT(CurveReply, (), (ts, values))

struct HeadlineReply {
    std::string_view title;
    std::string_view publisher;
    std::string_view link;
    std::int64_t ts = 0;
    std::span<const std::string> tickers;
};
BOOST_DESCRIBE_STRUCT(HeadlineReply, (), (title, publisher, link, ts, tickers))

struct CurvesReply {
    std::optional<CurveReply> current;
    std::optional<CurveReply> month_ago;
    std::optional<CurveReply> year_ago;
};
BOOST_DESCRIBE_STRUCT(CurvesReply, (), (current, month_ago, year_ago))

struct SnapshotReply {
    std::string_view view;
    std::string_view symbol;
    std::string_view source;
    bool simulated = false;
    bool loading = false;
    bool failed = false;
    std::optional<std::string_view> error_message;
    std::int64_t updated_at = 0;
    std::uint64_t scroll_y = 0;
    std::uint64_t scroll_max = 0;
    std::uint64_t page = 0;
    std::uint64_t page_size = 0;
    std::string_view filter;
    bool news_global = false;
    bool news_crypto = false;
    std::vector<HeadlineReply> headlines;
    std::span<const std::uint64_t> filtered_headlines;
    CurvesReply yield_curves;
    std::uint64_t selected_tenor = 0;
    bool curve_month = false;
    bool curve_year_ago = false;
};
BOOST_DESCRIBE_STRUCT(SnapshotReply, (),
                      (view, symbol, source, simulated, loading, failed, error_message, updated_at, scroll_y,
                       scroll_max, page, page_size, filter, news_global, news_crypto, headlines,
                       filtered_headlines, yield_curves, selected_tenor, curve_month, curve_year_ago))

CurveReply curveReply(const CurveRow& curve) { return {.ts = curve.date, .values = curve.yields}; }

std::optional<CurveReply> curveReply(const std::optional<CurveRow>& curve) {
    if (!curve) return std::nullopt;
    return curveReply(*curve);
}

SnapshotReply snapshotReply(const market::market_panels::MonitorSnapshot& snapshot) {
    SnapshotReply reply{.view = snapshot.curveView ? "yield_curve" : "news",
                        .symbol = snapshot.key,
                        .source = snapshot.source,
                        .simulated = snapshot.sample.value_or(false),
                        .loading = snapshot.loading,
                        .failed = snapshot.failed,
                        .error_message = snapshot.status,
                        .updated_at = snapshot.updatedAt,
                        .scroll_y = snapshot.scrollOffset,
                        .scroll_max = snapshot.maxScroll,
                        .page = snapshot.pageIndex,
                        .page_size = snapshot.pageSize,
                        .filter = snapshot.filter,
                        .news_global = snapshot.global,
                        .news_crypto = snapshot.cryptoSource,
                        .filtered_headlines = snapshot.filteredRows,
                        .yield_curves = {.current = snapshot.curvePresent
                                                        ? std::optional{curveReply(snapshot.current)}
                                                        : std::nullopt,
                                         .month_ago = curveReply(snapshot.monthAgo),
                                         .year_ago = curveReply(snapshot.yearAgo)},
                        .selected_tenor = snapshot.selectedTenor,
                        .curve_month = snapshot.showMonthAgo,
                        .curve_year_ago = snapshot.showYearAgo};
    if (snapshot.headlines) {
        for (const NewsItem& item : snapshot.headlines->items)
            reply.headlines.push_back({.title = item.title,
                                       .publisher = item.publisher,
                                       .link = item.link,
                                       .ts = item.time,
                                       .tickers = item.relatedTickers});
    }
    return reply;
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
        out.record(snapshotReply(snapshot));
    });
}

} // namespace app::rpc
