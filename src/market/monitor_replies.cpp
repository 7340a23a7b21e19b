#include "market/monitor_replies.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace market::monitor_replies {
namespace {

using base::Error;
using market_content::CurveRow;
using market_content::NewsFeed;
using market_panels::MonitorStage;
using market_panels::State;
namespace status = market_panels::status;

bool success(std::int32_t code) { return code >= 200 && code <= 299; }

// The crypto feed serves a crypto security's own panel and the crypto source of top news.
bool readsRss(const State& state, const securities::Registry& registry) {
    if (state.cryptoSource) return true;
    const securities::Symbol* security = registry.at(state.security);
    return !state.global && security && security->securityClass == securities::SecurityClass::crypto;
}

std::optional<NewsFeed> readNews(const State& state, const securities::Registry& registry,
                                 std::string_view body) {
    const bool rss = readsRss(state, registry);
    base::Result<NewsFeed> feed = rss ? market_content::parseRss(body) : market_content::parseNews(body);
    if (!feed) return std::nullopt;
    if (rss && !state.global) {
        if (const securities::Symbol* security = registry.at(state.security)) {
            const auto terms = market_content::relevanceTerms(*security);
            feed->retainRelevant(terms[0], terms[1]);
        }
    }
    return std::move(*feed);
}

void receiveNews(State& state, const securities::Registry& registry, std::int32_t code, std::string_view body,
                 std::int64_t now) {
    if (!success(code)) return state.fail(status::newsUnavailable);
    if (body.size() > maxNewsBytes) return state.fail(status::newsTooLarge);
    std::optional<NewsFeed> feed = readNews(state, registry, body);
    if (!feed) return state.fail(status::newsUnreadable);

    state.feed = std::move(*feed);
    state.rebuildNews();
    if (state.pendingPage) {
        const std::uint64_t size = std::max<std::uint64_t>(state.pageSize, 1);
        const std::uint64_t rows = state.filteredRows.size();
        const std::uint64_t last = rows == 0 ? 0 : (rows - 1) / size;
        state.pageIndex = std::min(*std::exchange(state.pendingPage, std::nullopt), last);
    }
    state.inFlight = false;
    state.pendingStage = MonitorStage::none;
    state.token = 0;
    state.failed = false;
    state.statusText.clear();
    state.updatedAt = now;
    state.nextRefresh = now + market_panels::newsInterval;
}

Error receiveCurve(State& state, MonitorStage stage, std::int32_t code, std::string_view body,
                   const market_panels::ScrollLimit& limit, std::int64_t now) {
    std::vector<CurveRow> rows;
    if (success(code)) {
        rows = stage == MonitorStage::fred ? market_content::readFredCsv(body, state.tenorCursor)
                                           : market_content::readTreasuryCsv(body);
    }
    const bool succeeded = !rows.empty();
    state.pendingRows.insert(state.pendingRows.end(), rows.begin(), rows.end());

    const auto finish = [&](std::string_view label) -> Error {
        const base::Result<void> finished = state.finishCurves(label, now, limit);
        return finished ? Error::none : finished.error();
    };
    switch (stage) {
    case MonitorStage::treasuryPrevious:
        state.pendingStage = MonitorStage::treasuryCurrent;
        return Error::none;
    case MonitorStage::treasuryCurrent:
        if (succeeded && !state.pendingRows.empty()) return finish(market_panels::treasuryLabel);
        // The previous year alone would show a stale curve: the series take over from the start.
        state.pendingRows.clear();
        state.tenorCursor = 0;
        state.pendingStage = MonitorStage::fred;
        return Error::none;
    case MonitorStage::fred:
        ++state.tenorCursor;
        if (state.tenorCursor <= lastTenor) {
            state.pendingStage = MonitorStage::fred;
            return Error::none;
        }
        if (!state.pendingRows.empty()) return finish(market_panels::fredLabel);
        state.failed = true;
        state.pendingStage = MonitorStage::none;
        state.statusText = std::string{market_panels::treasuryLabel} + std::string{status::curvesUnavailable};
        state.nextRefresh = state.panelClock + market_panels::curveInterval;
        return Error::none;
    case MonitorStage::news:
    case MonitorStage::none:
        break;
    }
    return Error::none;
}

} // namespace

Error receive(State& state, const securities::Registry& registry, std::int32_t code, std::string_view body,
              std::int64_t now, const market_panels::ScrollLimit& limit) {
    state.panelClock = now;
    if (now < market_panels::minClock || now > market_panels::maxClock) return Error::InvalidSelection;
    const MonitorStage stage = std::exchange(state.inFlightStage, MonitorStage::none);
    if (stage == MonitorStage::news) {
        receiveNews(state, registry, code, body, now);
        return Error::none;
    }
    state.inFlight = false;
    state.token = 0;
    return receiveCurve(state, stage, code, body, limit, now);
}

} // namespace market::monitor_replies
