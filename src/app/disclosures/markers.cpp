#include "app/disclosures/markers.hpp"

#include "app/disclosures/store.hpp"
#include "app/shell/app.hpp"
#include "chart/chart.hpp"
#include "congress/calendar.hpp"

namespace app::congress_markers {
namespace {

using chart::chart_markers::TradeMarker;

constexpr std::int64_t noon = 43200;

bool webAddress(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

std::vector<TradeMarker> load(congress::Db& db, std::string_view ticker) {
    congress::TradeFilter filter;
    filter.ticker = std::string{ticker};
    filter.limit = maxMarkers;
    auto rows = db.queryTrades(filter);
    if (!rows) return {};
    std::vector<TradeMarker> markers;
    markers.reserve(rows->size());
    for (const congress::TradeRow& row : *rows) {
        const auto traded = congress::calendar::parseDate(row.txDate);
        const auto filed = congress::calendar::parseDate(row.filedDate);
        if (!traded || !filed) continue;
        TradeMarker marker{
            .traded = *traded + noon,
            .filed = *filed,
            .politician = row.politicianName,
            .chamber = std::string{congress::chamberText(row.chamber)},
            .state = row.state.value_or(""),
            .owner = row.owner.value_or("Self"),
            .ticker = row.ticker.value_or(std::string{ticker}),
            .link = webAddress(row.url) ? row.url : std::string{},
            .party = static_cast<chart::chart_markers::Party>(row.party),
            .side = static_cast<chart::chart_markers::Side>(row.side),
        };
        if (row.amount) {
            marker.amountMin = row.amount->min;
            marker.amountMax = row.amount->max;
        }
        markers.push_back(std::move(marker));
    }
    chart::chart_markers::sortMarkers(markers);
    return markers;
}

const Slot* lookup(App& app, congress::Db& db, std::size_t security, std::string_view ticker) {
    Cache& cache = app.congress.markers;
    if (cache.storeRevision != app.congress.storeRevision) {
        cache.slots = {};
        cache.storeRevision = app.congress.storeRevision;
    }
    const std::uint64_t database = app.congress.generation;
    const std::int64_t now = app.clock.unixSeconds();
    Slot* match = nullptr;
    Slot* free = nullptr;
    // Free slots are skipped below, and the oldest is only taken when none is free.
    Slot* oldest = &cache.slots.front();
    for (Slot& slot : cache.slots) {
        if (slot.database == 0) {
            if (!free) free = &slot;
            continue;
        }
        if (oldest->database == 0 || slot.lastUsed < oldest->lastUsed) oldest = &slot;
        if (slot.database == database && slot.security == security) match = &slot;
    }
    if (match && now >= match->loadedAt && now - match->loadedAt < freshSeconds) {
        match->lastUsed = now;
        return match;
    }
    Slot& slot = match ? *match : free ? *free : *oldest;
    slot = {database, security, now, now, ++cache.loads, load(db, ticker)};
    return &slot;
}

} // namespace

void bind(App& app, std::size_t security, ::chart::chart::State& state) {
    chart::chart_markers::Layer& layer = state.congressMarkers;
    const market::securities::Symbol& record = app.registry.record(security);
    const bool stocks = record.securityClass == market::securities::SecurityClass::equity ||
                        record.securityClass == market::securities::SecurityClass::etf;
    const bool wanted = app.session.running && state.showCongress && stocks;
    // Opening the store creates and checks its schema, which waits on the disk: the first frame
    // is drawn without it, and the first tick opens it for the frames after.
    congress::Db* db = !wanted                   ? nullptr
                       : app.session.nativeReady ? congress_view::init(app)
                                                 : congress_view::database(app);
    if (!db) {
        layer.drop();
        layer.markers.clear();
        layer.source = 0;
        return;
    }
    const Slot* slot = lookup(app, *db, security, record.key);
    if (slot->load == layer.source) return;
    // The last placement and hover indexed the list being replaced.
    layer.drop();
    layer.markers = slot->markers;
    layer.source = slot->load;
}

const TradeMarker* hovered(const ::chart::chart::State& state) {
    const chart::chart_markers::Layer& layer = state.congressMarkers;
    if (!state.showCongress || !layer.hovered || *layer.hovered >= layer.markers.size()) return nullptr;
    return &layer.markers[*layer.hovered];
}

} // namespace app::congress_markers
