#include "market/market_panels.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <cmath>
#include <ranges>

namespace market::market_panels {
namespace {

using action_range::MonitorPanel;

bool clockInRange(std::int64_t now) { return now >= minClock && now <= maxClock; }

// The UTC calendar year of a Unix time (civil-from-days).
std::uint16_t utcYear(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400;
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t year = yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0);
    return static_cast<std::uint16_t>(year);
}

CurveRow sampleCurve(std::int64_t date, double shift) {
    constexpr std::array<double, market_content::tenorCount> yields = {4.2, 4.2, 4.2, 4.1, 4.0, 4.0,
                                                                       4.0, 4.1, 4.2, 4.5, 4.4};
    CurveRow row;
    row.date = date;
    for (std::size_t i = 0; i < yields.size(); ++i) row.yields[i] = yields[i] + shift;
    return row;
}

bool complete(const CurveRow& row) {
    return std::all_of(row.yields.begin(), row.yields.end(),
                       [](const auto& yield) { return yield.has_value(); });
}

// The last row dated at or before `date`.
std::optional<CurveRow> lastAtOrBefore(const std::vector<CurveRow>& rows, std::int64_t date) {
    for (const CurveRow& row : std::views::reverse(rows))
        if (row.date <= date) return row;
    return std::nullopt;
}

} // namespace

void State::setStatus(std::string_view text) { statusText = base::utf8::cutCopy(text, maxStatusBytes); }

void State::installSample(std::int64_t now) {
    currentCurve = sampleCurve(now, 0);
    monthAgoCurve = sampleCurve(now - monthSeconds, 0.15);
    yearAgoCurve = sampleCurve(now - yearSeconds, 0.35);
    curveData = true;
    curveSource = sampleLabel;
    sample = true;
}

void State::forgetHeadlines() {
    feed.reset();
    filteredRows.clear();
    visibleCount = 0;
    updatedAt = 0;
    pageIndex = 0;
    openRequest.reset();
    copyRequest.reset();
}

void State::clearPaging() {
    scrollOffset = 0;
    pageIndex = 0;
    pendingPage.reset();
    pendingScroll.reset();
}

Result<void> State::open(const securities::Registry& registry, bool curve, std::uint64_t index,
                         bool offlineMode, std::int64_t now) {
    if (index >= registry.count() || !clockInRange(now)) return base::fail(Error::InvalidSelection);
    if (opened && curveView == curve && security == index && offline == offlineMode) return {};

    feed.reset();
    filteredRows.clear();
    pendingRows.clear();
    curveHistory.clear();
    currentCurve = {};
    monthAgoCurve.reset();
    yearAgoCurve.reset();
    curveData = false;
    updatedAt = 0;
    clearPaging();
    opened = true;
    curveView = curve;
    security = index;
    offline = offlineMode;
    if (curveView) installSample(now);
    return refresh(now);
}

Result<void> State::restore(const market_prefs::Market& prefs, std::int64_t now) {
    TRY(prefs.validate());
    if (!clockInRange(now)) return base::fail(Error::InvalidSelection);

    const bool sourceChanged = global != prefs.news_global || cryptoSource != prefs.news_crypto;
    const bool filterChanged = !sourceChanged && filter != prefs.news_filter;
    global = prefs.news_global;
    cryptoSource = prefs.news_crypto;
    filter = prefs.news_filter;
    showMonthAgo = prefs.curve_month;
    showYearAgo = prefs.curve_year_ago;
    selectedTenor = prefs.selected_tenor;

    if (sourceChanged && opened && !curveView) {
        forgetHeadlines();
        TRY(refresh(now));
    } else if (filterChanged) {
        rebuildNews();
    }

    pageIndex = prefs.page;
    scrollOffset = prefs.scroll_y;
    if (curveView || feed || offline) {
        pendingPage.reset();
        pendingScroll.reset();
    } else {
        // Still waiting for headlines: the saved place applies once they arrive.
        pendingPage = prefs.page ? std::optional{prefs.page} : std::nullopt;
        pendingScroll = prefs.scroll_y ? std::optional{prefs.scroll_y} : std::nullopt;
    }
    return {};
}

Result<void> State::refresh(std::int64_t now) {
    if (!clockInRange(now)) return base::fail(Error::InvalidSelection);
    if (!opened) return {};
    panelClock = now;
    token = 0;
    inFlightStage = MonitorStage::none;
    inFlight = false;
    pendingStage = MonitorStage::none;
    failed = false;
    statusText.clear();
    nextRefresh = now + interval();
    if (offline) return {};
    if (curveView) {
        treasuryYear = utcYear(now);
        pendingRows.clear();
        tenorCursor = 0;
        pendingStage = MonitorStage::treasuryPrevious;
    } else {
        pendingStage = MonitorStage::news;
    }
    return {};
}

void State::fail(std::string_view text) {
    failed = true;
    inFlight = false;
    pendingStage = MonitorStage::none;
    token = 0;
    setStatus(text);
    nextRefresh = panelClock + interval();
}

Result<void> State::finishCurves(std::string_view label, std::int64_t now, const ScrollLimit& limit) {
    std::vector<CurveRow> merged = pendingRows;
    std::stable_sort(merged.begin(), merged.end(),
                     [](const CurveRow& a, const CurveRow& b) { return a.date < b.date; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < merged.size(); ++i) {
        if (kept > 0 && merged[kept - 1].date == merged[i].date) {
            for (std::size_t tenor = 0; tenor < market_content::tenorCount; ++tenor)
                if (merged[i].yields[tenor]) merged[kept - 1].yields[tenor] = merged[i].yields[tenor];
        } else {
            merged[kept++] = merged[i];
        }
    }
    merged.resize(kept);
    if (merged.empty()) return base::fail(Error::NoBars);

    currentCurve = merged.back();
    monthAgoCurve = lastAtOrBefore(merged, currentCurve.date - monthSeconds);
    yearAgoCurve = lastAtOrBefore(merged, currentCurve.date - yearSeconds);
    curveData = true;
    curveSource = label;
    sample = false;
    curveHistory = std::move(merged);
    pendingRows.clear();

    if (bodyWidth > 0) {
        if (pendingScroll) scrollOffset = *std::exchange(pendingScroll, std::nullopt);
        if (limit) scrollOffset = std::min(scrollOffset, limit(*this, bodyWidth, bodyHeight));
    }
    updatedAt = now;
    failed = false;
    statusText.clear();
    nextRefresh = now + curveInterval;
    if (!complete(currentCurve)) {
        failed = true;
        inFlight = false;
        pendingStage = MonitorStage::none;
        token = 0;
        setStatus(status::partialCurve);
        nextRefresh = panelClock + curveInterval;
    }
    return {};
}

void State::rebuildNews() {
    visibleCount = 0;
    openRequest.reset();
    copyRequest.reset();
    filteredRows.clear();
    if (!feed) return;
    for (std::size_t i = 0; i < feed->items.size(); ++i) {
        const market_content::NewsItem& item = feed->items[i];
        if (filter.empty() || base::ascii::containsIgnoringCase(item.title, filter) ||
            base::ascii::containsIgnoringCase(item.publisher, filter))
            filteredRows.push_back(i);
    }
}

Result<void> State::chooseNewsSource(bool crypto, std::int64_t now) {
    if (curveView) return base::fail(Error::InvalidSelection);
    if (crypto == cryptoSource && global) return {};
    cryptoSource = crypto;
    global = true;
    clearPaging();
    forgetHeadlines();
    return refresh(now);
}

void State::tick(std::int64_t now) {
    if (!clockInRange(now)) return;
    panelClock = now;
    if (!opened) return;
    if (inFlight && now - sentAt >= requestTimeout) {
        // A reply arriving later finds its token gone and is dropped.
        failed = true;
        inFlight = false;
        pendingStage = MonitorStage::none;
        token = 0;
        setStatus(status::timedOut);
        nextRefresh = now + interval();
    }
    if (!offline && pendingStage == MonitorStage::none && now >= nextRefresh) (void)refresh(now);
}

Result<std::optional<MonitorRequest>> State::nextRequest(const securities::Registry& registry,
                                                         request_token::Counter& tokens, std::int64_t now) {
    if (!clockInRange(now)) return base::fail(Error::InvalidSelection);
    if (!opened || offline || pendingStage == MonitorStage::none || inFlight) return std::nullopt;
    if (tokens.value() >= request_token::counterLimit) return base::fail(Error::TokenExhausted);

    std::string address;
    switch (pendingStage) {
    case MonitorStage::news:
        address = cryptoSource ? TRY(market_content::cryptoNewsUrl())
                               : TRY(market_content::newsUrl(global ? nullptr : registry.at(security)));
        break;
    case MonitorStage::treasuryPrevious:
        address = TRY(market_content::treasuryUrl(treasuryYear - 1));
        break;
    case MonitorStage::treasuryCurrent:
        address = TRY(market_content::treasuryUrl(treasuryYear));
        break;
    case MonitorStage::fred:
        address = TRY(market_content::fredUrl(tenorCursor));
        break;
    case MonitorStage::none:
        return std::nullopt;
    }

    token = TRY(tokens.next(request_token::TokenTag::monitor));
    url = address;
    ++requestCount;
    inFlightStage = pendingStage;
    inFlight = true;
    pendingStage = MonitorStage::none;
    sentAt = now;
    return MonitorRequest{std::move(address), token, inFlightStage};
}

bool State::action(int id, std::int64_t now) {
    const bool news = !curveView;
    if (id == action_range::id(MonitorPanel::refresh)) return refresh(now).has_value();
    if (news && id == action_range::id(MonitorPanel::filterPrompt)) {
        promptRequest = action_range::id(MonitorPanel::filterField);
        return true;
    }
    if (news && id == action_range::id(MonitorPanel::clearFilter)) {
        filter.clear();
        clearPaging();
        rebuildNews();
        return true;
    }
    if (curveView && id == action_range::id(MonitorPanel::monthAgo)) {
        showMonthAgo = !showMonthAgo;
        return true;
    }
    if (curveView && id == action_range::id(MonitorPanel::yearAgo)) {
        showYearAgo = !showYearAgo;
        return true;
    }
    if (news && id == action_range::id(MonitorPanel::toggleGlobal)) {
        global = !global;
        clearPaging();
        forgetHeadlines();
        (void)refresh(now);
        return true;
    }
    if (news && id == action_range::id(MonitorPanel::newsSource))
        return chooseNewsSource(!cryptoSource, now).has_value();
    if (news && id >= action_range::id(MonitorPanel::firstHeadline) &&
        id < action_range::id(MonitorPanel::firstHeadline) + int(maxVisibleRows)) {
        const std::size_t row = static_cast<std::size_t>(id - action_range::id(MonitorPanel::firstHeadline));
        if (row >= visibleCount || !feed || visibleRows[row] >= feed->items.size()) return false;
        openRequest = visibleRows[row];
        return true;
    }
    if (curveView && id >= action_range::id(MonitorPanel::firstTenor) &&
        id < action_range::id(MonitorPanel::firstTenor) + int(market_content::tenorCount)) {
        selectedTenor = static_cast<std::uint64_t>(id - action_range::id(MonitorPanel::firstTenor));
        return true;
    }
    return false;
}

Result<bool> State::field(int control, std::string_view text) {
    if (control != action_range::id(MonitorPanel::filterField) || curveView) return false;
    if (text.size() > maxFilterBytes || !base::utf8::valid(text) || text.find('\0') != std::string_view::npos)
        return base::fail(Error::InvalidNewsFilter);
    filter = text;
    clearPaging();
    rebuildNews();
    return true;
}

Result<bool> State::contextAction(int control, int choice) {
    if (curveView || (choice != 0 && choice != 1)) return false;
    if (control == action_range::id(MonitorPanel::newsSource)) {
        TRY(chooseNewsSource(choice == 1, panelClock));
        return true;
    }
    if (control < action_range::id(MonitorPanel::firstHeadline) ||
        control >= action_range::id(MonitorPanel::firstHeadline) + int(maxVisibleRows))
        return false;
    const std::size_t row = static_cast<std::size_t>(control - action_range::id(MonitorPanel::firstHeadline));
    if (row >= visibleCount || !feed || visibleRows[row] >= feed->items.size()) return false;
    (choice == 0 ? openRequest : copyRequest) = visibleRows[row];
    return true;
}

void State::scroll(double delta, std::uint64_t maxScroll) {
    if (delta == 0 || !std::isfinite(delta)) return;
    pendingPage.reset();
    pendingScroll.reset();
    pageIndex = 0;
    const double moved =
        std::clamp(static_cast<double>(scrollOffset) + delta, 0.0, static_cast<double>(maxScroll));
    scrollOffset = static_cast<std::uint64_t>(moved);
    visibleCount = 0;
    openRequest.reset();
    copyRequest.reset();
}

MonitorSnapshot State::snapshot(const securities::Registry& registry, const ScrollLimit& limit) const {
    MonitorSnapshot out;
    out.curveView = curveView;
    if (const securities::Symbol* record = registry.at(security)) out.key = record->key;
    if (curveView) {
        out.source = curveSource;
        out.sample = sample;
    } else {
        out.source = offline ? "Offline" : feed ? feed->label : "No headlines loaded";
    }
    out.loading = inFlight || pendingStage != MonitorStage::none;
    out.failed = failed;
    if (!statusText.empty()) out.status = statusText;
    out.updatedAt = updatedAt;
    out.scrollOffset = scrollOffset;
    out.maxScroll = limit ? limit(*this, bodyWidth, bodyHeight) : 0;
    out.pageIndex = pageIndex;
    out.pageSize = pageSize;
    out.filter = filter;
    out.cryptoSource = cryptoSource;
    out.global = global;
    out.headlines = feed ? &*feed : nullptr;
    out.filteredRows = filteredRows;
    out.current = currentCurve;
    out.monthAgo = monthAgoCurve;
    out.yearAgo = yearAgoCurve;
    out.curvePresent = curveData;
    out.selectedTenor = selectedTenor;
    out.showMonthAgo = showMonthAgo;
    out.showYearAgo = showYearAgo;
    return out;
}

} // namespace market::market_panels
