#include "app/shell/view_state.hpp"

#include "app/shell/app.hpp"

#include "json/record.hpp"

#include <vector>

namespace app {

BOOST_DESCRIBE_ENUM(DataNetwork, live, testnet)

namespace view_state {
namespace {

using settings::Timeframe;

struct Document {
    std::int64_t version = 1;
    DataNetwork market_data_network = DataNetwork::live;
    std::uint64_t selected = 0;
    std::uint8_t range = defaultRange;
    Timeframe interval = Timeframe::d1;
    bool sidebar_visible = true;
    bool sidebar_right = false;
    bool watchlist_visible = true;
    std::vector<std::uint64_t> watch;
};
BOOST_DESCRIBE_STRUCT(Document, (),
                      (version, market_data_network, selected, range, interval, sidebar_visible,
                       sidebar_right, watchlist_visible, watch))

// An integer in [0, bound).
std::optional<std::uint64_t> below(const json::Value& value, std::uint64_t bound) {
    const std::int64_t* number = value.asInteger();
    if (!number || *number < 0 || static_cast<std::uint64_t>(*number) >= bound) return std::nullopt;
    return static_cast<std::uint64_t>(*number);
}

void readBool(const json::Value& value, bool& out) {
    if (const bool* b = value.asBool()) out = *b;
}

// A string naming a member, any other string giving `fallback`.
template <typename Enum>
void readTag(const json::Value& value, Enum& out, Enum fallback) {
    const std::string* tag = value.asString();
    if (!tag) return;
    out = fallback;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<Enum>>([&](auto d) {
        if (*tag == d.name) out = d.value;
    });
}

} // namespace

std::string write(const App& app) {
    return json::writeRecordText(Document{
        .market_data_network = app.view.marketDataNetwork,
        .selected = app.view.selected,
        .range = app.view.range,
        .interval = app.view.interval,
        .sidebar_visible = app.view.sidebarVisible,
        .sidebar_right = app.view.sidebarRight,
        .watchlist_visible = app.view.watchlistVisible,
        .watch = app.watchlist.items(),
    });
}

Outcome apply(App& app, std::string_view text) {
    const base::Result<json::Value> parsed = json::parse(text);
    if (!parsed || !parsed->isObject()) return {Read::rejected};
    const json::Value& state = *parsed;
    const auto member = [&](std::string_view key) { return state.find(key); };

    if (const json::Value* v = member("market_data_network"))
        readTag(*v, app.view.marketDataNetwork, DataNetwork::live);
    if (const json::Value* v = member("selected"))
        if (const auto index = below(*v, app.registry.count())) app.view.selected = *index;
    if (const json::Value* v = member("range"))
        if (const auto range = below(*v, rangePresetCount))
            app.view.range = static_cast<std::uint8_t>(*range);
    if (const json::Value* v = member("interval")) readTag(*v, app.view.interval, Timeframe::d1);
    if (const json::Value* v = member("sidebar_visible")) readBool(*v, app.view.sidebarVisible);
    if (const json::Value* v = member("sidebar_right")) readBool(*v, app.view.sidebarRight);
    if (const json::Value* v = member("watchlist_visible")) readBool(*v, app.view.watchlistVisible);
    if (const json::Value* v = member("watch")) {
        if (const auto restored = app.watchlist.restoreValue(*v, app.registry.count()); !restored)
            return {Read::rejected, restored.error()};
    }
    return {};
}

} // namespace view_state
} // namespace app
