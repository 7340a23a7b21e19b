#include "app/rpc/research.hpp"

#include "app/app.hpp"
#include "app/crypto/crypto.hpp"
#include "app/crypto/research.hpp"
#include "app/rpc/rpc.hpp"
#include "base/utf8.hpp"
#include "market/request_token.hpp"
#include "platform/kesto.h"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <new>
#include <string>

namespace app::rpc::research {
namespace {

using base::Error;
using base::fail;
namespace venue = crypto::crypto;
using venue::ResearchEntry;

constexpr std::int32_t hyperliquidVenue = 0;
constexpr std::uint64_t latestTimeMs = 253402300799000;
constexpr std::size_t maxContractBytes = 95;
constexpr std::size_t maxDexBytes = 39;
constexpr std::size_t maxRequestIdDigits = 20;
constexpr std::uint64_t candleVenueLimit = 5000;
constexpr std::uint64_t otherVenueLimit = 500;

enum class Resource : std::uint8_t {
    candles,
    fundingHistory,
    book,
    trades,
    context,
    metadata,
    mids,
    predictedFunding,
    spotContext,
    dexes,
};

// Which request arguments a resource takes, and the venue's name for it.
struct ResourceRow {
    std::string_view name;
    std::string_view venueType;
    bool contract;
    bool window;
    bool interval;
    bool dex;
};

// In catalogue order: the index is the Resource.
constexpr std::array<ResourceRow, 10> resources = {{
    {"candles", "candleSnapshot", true, true, true, false},
    {"funding_history", "fundingHistory", true, true, false, false},
    {"book", "l2Book", true, false, false, false},
    {"trades", "recentTrades", true, false, false, false},
    {"context", "metaAndAssetCtxs", false, false, false, true},
    {"metadata", "meta", false, false, false, true},
    {"mids", "allMids", false, false, false, true},
    {"predicted_funding", "predictedFundings", false, false, false, false},
    {"spot_context", "spotMetaAndAssetCtxs", false, false, false, false},
    {"dexes", "perpDexs", false, false, false, false},
}};

constexpr std::array<std::string_view, 14> intervals = {"1m", "3m", "5m",  "15m", "30m", "1h", "2h",
                                                        "4h", "8h", "12h", "1d",  "3d",  "1w", "1M"};

constexpr std::string_view workflow =
    "fetch returns a request_id; poll result until ready or failed, then page the immutable response "
    "with offset/limit. Re-fetch for current data. terminal_show_market opens live evidence panes "
    "without changing execution scope.";
constexpr std::string_view catalogCoverage =
    "Public venue API only. Candles: latest 5000 per interval. Funding history: time-windowed venue "
    "pages. Book and trades: current/recent only. Historical depth/trades: terminal_order_flow "
    "recorded session. Derive account/options/tickers: terminal_crypto and terminal_live_view. News "
    "and curves: terminal_market_data. Disclosures: terminal_congress. Missing history is not "
    "synthesized.";
constexpr std::string_view resultCoverage =
    "Venue response only; no guarantee of complete history. Candles retain latest 5000 per interval; "
    "funding time queries are venue capped. Use observed timestamps for further windows and "
    "deduplicate boundary timestamps. Historical depth and trades require recorded session data.";
constexpr std::string_view timedOut = "PublicDataRequestTimedOut";

// The clock of the store: whole seconds, in ms.
std::uint64_t nowMs(const venue::Controller& c) { return venue::wallNow(c) / 1000 * 1000; }

std::uint64_t age(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

bool busy(const ResearchEntry& entry, std::uint64_t now) {
    return entry.used && entry.token != 0 && entry.state == ResearchEntry::State::pending &&
           age(now, entry.requested_ms) <= requestTimeoutMs;
}

const char* store(Replies& replies, std::string&& text) {
    try {
        return storeReply(replies, std::move(text));
    } catch (const std::bad_alloc&) {
        releaseReply(replies);
        return outOfMemoryReply.data();
    }
}

const char* catalog(App& app) {
    json::Writer out;
    out.beginObject();
    out.key("ok");
    out.boolean(true);
    out.member("source", "hyperliquid");
    out.key("networks");
    out.beginArray();
    out.string("live");
    out.string("testnet");
    out.endArray();
    out.key("resources");
    out.beginArray();
    for (const ResourceRow& row : resources) out.string(row.name);
    out.endArray();
    out.member("workflow", workflow);
    out.member("coverage", catalogCoverage);
    out.key("retained_requests");
    out.unsignedInteger(venue::researchSlots);
    out.key("max_page_size");
    out.unsignedInteger(maxPageSize);
    out.endObject();
    releaseReply(app.rpc);
    return store(app.rpc, out.take());
}

// An item's time: a non-negative integer or a decimal text that fits 64 bits.
std::optional<std::uint64_t> itemTime(const json::Value& item, std::string_view key) {
    const json::Value* value = item.find(key);
    if (!value) return std::nullopt;
    if (const std::int64_t* integer = value->asInteger(); integer && *integer >= 0)
        return static_cast<std::uint64_t>(*integer);
    if (const json::NumberText* digits = value->asNumberText()) {
        std::uint64_t parsed = 0;
        const std::string& text = digits->digits;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        if (error == std::errc{} && end == text.data() + text.size()) return parsed;
    }
    if (const std::string* text = value->asString(); text && !text->empty()) {
        std::uint64_t parsed = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
        if (error == std::errc{} && end == text->data() + text->size()) return parsed;
    }
    return std::nullopt;
}

void optionalUnsigned(json::Writer& out, std::optional<std::uint64_t> value) {
    if (value) {
        out.unsignedInteger(*value);
    } else {
        out.null();
    }
}

struct Page {
    std::uint64_t offset = 0;
    std::uint64_t limit = defaultPageSize;
};

base::Result<const char*> result(App& app, std::uint64_t token, Page page) {
    venue::Controller& c = venue::controller();
    const auto found = token == 0
                           ? c.research.end()
                           : std::find_if(c.research.begin(), c.research.end(),
                                          [&](const ResearchEntry& e) { return e.used && e.token == token; });
    if (found == c.research.end()) return fail(Error::ResearchRequestExpiredOrUnknown);
    ResearchEntry& entry = *found;
    const std::uint64_t now = nowMs(c);
    if (entry.state == ResearchEntry::State::pending && age(now, entry.requested_ms) > requestTimeoutMs) {
        entry.state = ResearchEntry::State::failed;
        entry.error = timedOut;
    }

    const auto resource = static_cast<Resource>(entry.resource);
    const json::Array* items = entry.document ? entry.document->asArray() : nullptr;
    std::optional<std::uint64_t> first, last;
    if (items) {
        const std::string_view timeKey = resource == Resource::candles ? "t" : "time";
        for (const json::Value& item : *items) {
            if (!item.isObject()) continue;
            const std::optional<std::uint64_t> time = itemTime(item, timeKey);
            if (!time) continue;
            first = first ? std::min(*first, *time) : *time;
            last = last ? std::max(*last, *time) : *time;
        }
    }
    if (page.limit < 1 || page.limit > maxPageSize || page.offset > maxPageOffset)
        return fail(Error::InvalidPage);
    const std::uint64_t total = items ? items->size() : 0;
    const std::uint64_t start = std::min(page.offset, total);
    const std::uint64_t count = std::min(page.limit, total - start);
    const std::uint64_t next = start + count;
    const bool failed = entry.state == ResearchEntry::State::failed;
    const bool received = entry.completed_ms != 0;

    json::Writer out;
    out.beginObject();
    out.key("ok");
    out.boolean(!failed);
    out.member("request_id", std::to_string(entry.token));
    out.member("status", failed                                         ? "failed"
                         : entry.state == ResearchEntry::State::pending ? "pending"
                                                                        : "ready");
    out.key("error");
    if (failed) {
        out.string(entry.error);
    } else {
        out.null();
    }
    out.member("source", "hyperliquid");
    out.member("network", entry.live ? "live" : "testnet");
    out.member("resource", resources[entry.resource].name);
    out.member("contract", entry.contract);
    out.member("dex", entry.dex);
    out.member("interval", entry.interval);
    out.key("requested_from_ms");
    optionalUnsigned(out, entry.from_ms);
    out.key("requested_to_ms");
    optionalUnsigned(out, entry.to_ms);
    out.key("observed_first_ms");
    optionalUnsigned(out, first);
    out.key("observed_last_ms");
    optionalUnsigned(out, last);
    out.key("venue_limit_reached");
    out.boolean(total >= (resource == Resource::candles ? candleVenueLimit : otherVenueLimit));
    out.key("received_at_ms");
    out.unsignedInteger(entry.completed_ms);
    out.key("age_ms");
    optionalUnsigned(out, received ? std::optional{age(now, entry.completed_ms)} : std::nullopt);
    out.member("coverage", resultCoverage);
    out.key("total");
    optionalUnsigned(out, items ? std::optional{total} : std::nullopt);
    out.key("offset");
    out.unsignedInteger(start);
    out.key("next_offset");
    optionalUnsigned(out, next < total ? std::optional{next} : std::nullopt);
    out.key("data");
    if (items) {
        out.beginArray();
        for (std::uint64_t i = start; i < next; ++i) out.value((*items)[i]);
        out.endArray();
    } else if (entry.document) {
        out.value(*entry.document);
    } else {
        out.null();
    }
    out.endObject();
    releaseReply(app.rpc);
    return store(app.rpc, out.take());
}

bool printableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char ch) { return ch >= 0x21 && ch <= 0x7e; });
}

bool hasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; });
}

// The venue's request body of a checked entry.
std::string body(const ResearchEntry& entry) {
    const ResourceRow& row = resources[entry.resource];
    json::Writer out;
    out.beginObject();
    out.member("type", row.venueType);
    switch (static_cast<Resource>(entry.resource)) {
    case Resource::candles:
        out.key("req");
        out.beginObject();
        out.member("coin", entry.contract);
        out.member("interval", entry.interval);
        out.key("startTime");
        out.unsignedInteger(*entry.from_ms);
        out.key("endTime");
        out.unsignedInteger(*entry.to_ms);
        out.endObject();
        break;
    case Resource::fundingHistory:
        out.member("coin", entry.contract);
        out.key("startTime");
        out.unsignedInteger(*entry.from_ms);
        out.key("endTime");
        out.unsignedInteger(*entry.to_ms);
        break;
    case Resource::book:
    case Resource::trades:
        out.member("coin", entry.contract);
        break;
    case Resource::context:
    case Resource::metadata:
    case Resource::mids:
        out.member("dex", entry.dex);
        break;
    case Resource::predictedFunding:
    case Resource::spotContext:
    case Resource::dexes:
        break;
    }
    out.endObject();
    return out.take();
}

base::Result<const char*> fetch(App& app, const json::Value& request) {
    TRY(crypto::research::only(
        request, {"operation", "resource", "network", "contract", "dex", "interval", "from_ms", "to_ms"}));
    const std::string_view resourceName = TRY(crypto::research::text(request, "resource"));
    const auto row = std::ranges::find(resources, resourceName, &ResourceRow::name);
    if (row == resources.end()) return fail(Error::UnknownResource);
    const std::string_view network = TRY(crypto::research::text(request, "network"));
    if (network != "live" && network != "testnet") return fail(Error::InvalidNetwork);
    // Presence alone counts: a null value is still a given argument.
    const std::pair<std::string_view, bool> arguments[] = {{"contract", row->contract},
                                                           {"from_ms", row->window},
                                                           {"to_ms", row->window},
                                                           {"interval", row->interval}};
    for (const auto& [key, taken] : arguments)
        if ((request.find(key) != nullptr) != taken) return fail(Error::InvalidResourceArguments);

    ResearchEntry asked;
    asked.resource = static_cast<std::uint8_t>(row - resources.begin());
    asked.live = network == "live";
    if (row->contract) {
        const std::string_view contract = TRY(crypto::research::text(request, "contract"));
        if (contract.empty() || !printableAscii(contract)) return fail(Error::InvalidContract);
        if (contract.size() > maxContractBytes) return fail(Error::InvalidText);
        asked.contract = contract;
    }
    if (row->window) {
        const std::uint64_t from = TRY(crypto::research::integer(request, "from_ms"));
        const std::uint64_t to = TRY(crypto::research::integer(request, "to_ms"));
        if (from >= to || to > latestTimeMs) return fail(Error::InvalidTimeWindow);
        asked.from_ms = from;
        asked.to_ms = to;
    }
    if (row->interval) {
        const std::string_view interval = TRY(crypto::research::text(request, "interval"));
        if (std::ranges::find(intervals, interval) == intervals.end()) return fail(Error::InvalidInterval);
        asked.interval = interval;
    }
    if (request.find("dex")) {
        if (!row->dex) return fail(Error::UnexpectedDex);
        const std::string_view dex = TRY(crypto::research::text(request, "dex"));
        if (dex.size() > maxDexBytes || !base::utf8::valid(dex) || hasControlByte(dex))
            return fail(Error::InvalidText);
        asked.dex = dex;
    }
    if (app.globals.offline) return fail(Error::Offline);

    venue::Controller& c = venue::controller();
    const std::uint64_t now = nowMs(c);
    ResearchEntry* slot = nullptr;
    for (ResearchEntry& entry : c.research) {
        if (busy(entry, now)) continue;
        const std::uint64_t token = entry.used ? entry.token : 0;
        if (!slot || token < (slot->used ? slot->token : 0)) slot = &entry;
    }
    if (!slot) return fail(Error::ResearchRequestsBusy);
    const std::string text = body(asked);
    if (c.research_counter >= market::request_token::counterLimit) return fail(Error::RequestIdLimit);
    ++c.research_counter;
    asked.token =
        (std::uint64_t{static_cast<std::uint8_t>(market::request_token::TokenTag::research)} << 56) |
        c.research_counter;
    asked.used = true;
    asked.state = ResearchEntry::State::pending;
    asked.requested_ms = now;
    *slot = std::move(asked);
    const std::uint64_t token = slot->token;
    // The reply reaches the entry through the venue callback, perhaps before this call returns.
    kesto_crypto_request(hyperliquidVenue, slot->live ? 1 : 0, "/info", text.c_str(), "{}", token);
    return result(app, token, Page{});
}

base::Result<std::uint64_t> requestId(const json::Value& request) {
    const std::string_view text = TRY(crypto::research::text(request, "request_id"));
    if (text.empty() || text.size() > maxRequestIdDigits ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return fail(Error::InvalidRequestId);
    std::uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc{} || end != text.data() + text.size()) return fail(Error::InvalidRequestId);
    return id;
}

base::Result<const char*> readResult(App& app, const json::Value& request) {
    TRY(crypto::research::only(request, {"operation", "request_id", "offset", "limit"}));
    const std::uint64_t id = TRY(requestId(request));
    Page page;
    page.offset = TRY(crypto::research::integer(request, "offset", 0));
    page.limit = TRY(crypto::research::integer(request, "limit", defaultPageSize));
    return result(app, id, page);
}

} // namespace

base::Result<const char*> rpcData(App& app, const json::Value& request) {
    const std::string_view operation = TRY(crypto::research::text(request, "operation"));
    if (operation == "catalog") {
        TRY(crypto::research::only(request, {"operation"}));
        return catalog(app);
    }
    if (operation == "fetch") return fetch(app, request);
    if (operation == "result") return readResult(app, request);
    return fail(Error::UnknownDataOperation);
}

} // namespace app::rpc::research
