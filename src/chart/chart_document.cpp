#include "chart/chart_document.hpp"

#include "json/record.hpp"

#include <optional>
#include <vector>

namespace chart::chart_document {
namespace {

struct Indicators {
    bool sma20 = false;
    bool sma50 = false;
    bool ema20 = false;
    bool vwap = false;
    bool bollinger = false;
    bool rsi = false;
    bool macd = false;
};
BOOST_DESCRIBE_STRUCT(Indicators, (), (sma20, sma50, ema20, vwap, bollinger, rsi, macd))

// The members as stored; what is absent keeps the state's value.
struct Document {
    std::optional<chart::ChartType> chart_type;
    std::optional<bool> log_scale;
    std::optional<bool> show_volume;
    std::optional<bool> show_congress;
    std::optional<bool> show_heatmap;
    std::optional<bool> show_profile;
    std::optional<bool> show_delta;
    std::optional<bool> show_footprint;
    std::optional<bool> magnet;
    std::optional<Indicators> indicators;
    std::optional<json::Value> studies;
    std::optional<study_values::VwapAnchor> vwap_anchor;
    std::optional<std::vector<chart_drawings::Drawing>> drawings;
};
BOOST_DESCRIBE_STRUCT(Document, (),
                      (chart_type, log_scale, show_volume, show_congress, show_heatmap, show_profile,
                       show_delta, show_footprint, magnet, indicators, studies, vwap_anchor, drawings))

Indicators indicatorsOf(const chart::IndicatorFlags& flags) {
    return {flags[0], flags[1], flags[2], flags[3], flags[4], flags[5], flags[6]};
}

chart::IndicatorFlags flagsOf(const Indicators& i) {
    return {i.sma20, i.sma50, i.ema20, i.vwap, i.bollinger, i.rsi, i.macd};
}

void flag(json::Writer& writer, std::string_view key, bool value) {
    writer.key(key);
    writer.boolean(value);
}

} // namespace

void writeMembers(json::Writer& writer, const chart::State& state) {
    writer.member("chart_type", json::tagName(state.chartType));
    flag(writer, "log_scale", state.logScale);
    flag(writer, "show_volume", state.showVolume);
    flag(writer, "show_congress", state.showCongress);
    flag(writer, "show_heatmap", state.showHeatmap);
    flag(writer, "show_profile", state.showProfile);
    flag(writer, "show_delta", state.showDelta);
    flag(writer, "show_footprint", state.showFootprint);
    flag(writer, "magnet", state.magnet);
    writer.key("indicators");
    json::writeRecord(writer, indicatorsOf(state.indicators));
    writer.key("studies");
    if (state.studies) {
        chart_studies::writeList(writer, *state.studies);
    } else {
        writer.null();
    }
    writer.member("vwap_anchor", json::tagName(state.vwapAnchor));
    writer.key("drawings");
    json::writeRecord(writer, state.drawings);
}

Result<void> read(const json::Value& chart, chart::State& state) {
    const Document document = TRY(json::readRecord<Document>(chart));
    std::optional<chart_studies::List> studies;
    if (document.studies && !document.studies->isNull())
        studies = TRY(chart_studies::readList(*document.studies));

    chart::State next = state;
    if (document.chart_type) next.chartType = *document.chart_type;
    if (document.log_scale) next.logScale = *document.log_scale;
    if (document.show_volume) next.showVolume = *document.show_volume;
    if (document.show_congress) next.showCongress = *document.show_congress;
    if (document.show_heatmap) next.showHeatmap = *document.show_heatmap;
    if (document.show_profile) next.showProfile = *document.show_profile;
    if (document.show_delta) next.showDelta = *document.show_delta;
    if (document.show_footprint) next.showFootprint = *document.show_footprint;
    if (document.magnet) next.magnet = *document.magnet;
    if (document.indicators) next.indicators = flagsOf(*document.indicators);
    if (document.vwap_anchor) next.vwapAnchor = *document.vwap_anchor;
    if (document.drawings) next.drawings = *document.drawings;
    if (document.studies && document.studies->isNull()) next.studies.reset();
    if (studies) TRY(next.setStudies(studies->items()));
    state = std::move(next);
    return {};
}

} // namespace chart::chart_document
