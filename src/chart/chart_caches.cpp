// The chart's study set and the painter's caches that follow the bars: study values, bar range
// summaries and the comparison's aligned closes, each rebuilt only when its inputs change.
#include "chart/chart.hpp"

#include <limits>

namespace chart::chart {

// ---- Studies --------------------------------------------------------------------------------

chart_studies::List State::studyList() const {
    if (studies) return *studies;
    chart_studies::List list;
    for (std::size_t i = 0; i < chart_studies::presetCount; ++i)
        if (indicators[i]) (void)list.append(chart_studies::presets[i]);
    return list;
}

void State::storeStudies(const chart_studies::List& list) {
    studies = list;
    for (std::size_t i = 0; i < chart_studies::presetCount; ++i)
        indicators[i] = list.contains(chart_studies::presets[i]);
}

Result<void> State::setStudies(std::span<const chart_studies::Spec> specs) {
    storeStudies(TRY(chart_studies::List::of(specs)));
    return {};
}

Result<void> State::toggleStudy(const chart_studies::Spec& spec) {
    TRY(chart_studies::validate(spec));
    chart_studies::List list = studyList();
    const auto items = list.items();
    const bool average =
        std::holds_alternative<chart_studies::Sma>(spec) || std::holds_alternative<chart_studies::Ema>(spec);
    const auto held = std::ranges::find_if(items, [&](const chart_studies::Spec& item) {
        return average ? item == spec : item.index() == spec.index();
    });
    if (held == items.end()) {
        TRY(list.append(spec));
    } else if (*held == spec) {
        list.remove(static_cast<std::size_t>(held - items.begin()));
    } else {
        list.set(static_cast<std::size_t>(held - items.begin()), spec);
    }
    storeStudies(list);
    return {};
}

void State::clearStudies() {
    studies = chart_studies::List{};
    indicators.fill(false);
}

void State::refreshStudies() {
    const chart_studies::List list = studyList();
    const std::span<const Bar> view = barView();
    StudyCache& cache = studyCache;
    if (cache.valid && cache.series == bars && bars && cache.revision == bars->revision &&
        cache.bars == view.size() && cache.studies == list && cache.anchor == vwapAnchor)
        return;

    Result<std::vector<study_values::StudyPoint>> points = study_values::compute(view, list, vwapAnchor);
    if (!points) {
        cache = {};
        calculationUnavailable = true;
        return;
    }
    std::vector<StudyExtents> extents(list.size());
    const std::size_t n = view.size();
    const study_values::StudyPoint* values = points->data();
    for (std::size_t k = 0; k < list.size(); ++k) {
        const study_values::StudyPoint* study = values + k * n;
        const auto channel = [&](range_index::Pyramid<range_index::Extent>& pyramid,
                                 double study_values::StudyPoint::* field) {
            pyramid.build(n, [&](std::size_t i) { return range_index::Extent::of(i, study[i].*field); });
        };
        channel(extents[k].value, &study_values::StudyPoint::value);
        if (std::holds_alternative<chart_studies::Bollinger>(list[k])) {
            channel(extents[k].upper, &study_values::StudyPoint::upper);
            channel(extents[k].lower, &study_values::StudyPoint::lower);
        }
        if (std::holds_alternative<chart_studies::Macd>(list[k])) {
            channel(extents[k].signal, &study_values::StudyPoint::signal);
            channel(extents[k].histogram, &study_values::StudyPoint::histogram);
        }
    }
    cache = {bars, bars ? bars->revision : 0, n, list, vwapAnchor, std::move(*points), std::move(extents),
             true};
    calculationUnavailable = false;
}

void BarIndex::refresh(const std::shared_ptr<const Series>& painted) {
    const std::size_t n = painted ? painted->size() : 0;
    if (series == painted && painted && revision == painted->revision && count == n) return;
    const std::span<const Bar> view = painted ? painted->view() : std::span<const Bar>{};
    bars.build(n, [&](std::size_t i) { return range_index::barLeaf(view, i); });
    closes.build(n, [&](std::size_t i) { return range_index::Extent::of(i, view[i].close); });
    series = painted;
    revision = painted ? painted->revision : 0;
    count = n;
}

void ComparisonCache::refresh(const std::shared_ptr<const Series>& painted,
                              const std::shared_ptr<const Series>& other) {
    if (main == painted && comparison == other && painted && other && mainRevision == painted->revision &&
        comparisonRevision == other->revision && closes.size() == painted->size())
        return;
    main = painted;
    comparison = other;
    mainRevision = painted ? painted->revision : 0;
    comparisonRevision = other ? other->revision : 0;
    closes.clear();
    if (!painted || !other) {
        extent = {};
        return;
    }
    // One pass over both series in time order.
    const std::span<const Bar> mine = painted->view();
    const std::span<const Bar> theirs = other->view();
    closes.resize(mine.size(), std::numeric_limits<double>::quiet_NaN());
    std::size_t j = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        while (j < theirs.size() && theirs[j].time <= mine[i].time) ++j;
        if (j > 0) closes[i] = theirs[j - 1].close;
    }
    extent.build(closes.size(), [&](std::size_t i) { return range_index::Extent::of(i, closes[i]); });
}

} // namespace chart::chart
