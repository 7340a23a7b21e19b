#include "app/agent/research.hpp"

#include "app/agent/reply_writer.hpp"
#include "app/agent/research_arguments.hpp"
#include "app/agent/rpc.hpp"
#include "app/crypto/crypto.hpp"
#include "app/shell/app.hpp"
#include "base/clock_units.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "market/request_token.hpp"
#include "json/record.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace app::rpc::research {
namespace {

using base::Error;
using base::fail;
using crypto::crypto::Controller;
using crypto::crypto::ResearchEntry;
using trading::order_journal::VenueNetwork;
namespace readers = crypto::research;

constexpr std::string_view source = "hyperliquid";
constexpr std::int32_t hyperliquid = 0;
constexpr std::size_t maxContractBytes = 95;
constexpr std::size_t maxDexBytes = 39;
constexpr std::size_t maxRequestIdDigits = 20;
// 9999-12-31 23:59:59 UTC.
constexpr std::uint64_t latestTimeMs = 253402300799000;
constexpr std::uint64_t candleVenueLimit = 5000;
constexpr std::uint64_t venueLimit = 500;

constexpr std::string_view workflow =
    "fetch returns a request_id; poll result until ready or failed, then page the immutable response with "
    "offset/limit. Re-fetch for current data. terminal_show_market opens live evidence panes without "
    "changing execution scope.";
constexpr std::string_view catalogCoverage =
    "Public venue API only. Candles: latest 5000 per interval. Funding history: time-windowed venue pages. "
    "Book and trades: current/recent only. Historical depth/trades: terminal_order_flow recorded session. "
    "Derive account/options/tickers: terminal_crypto and terminal_live_view. News and curves: "
    "terminal_market_data. Disclosures: terminal_congress. Missing history is not synthesized.";
constexpr std::string_view resultCoverage =
    "Venue response only; no guarantee of complete history. Candles retain latest 5000 per interval; funding "
    "time queries are venue capped. Use observed timestamps for further windows and deduplicate boundary "
    "timestamps. Historical depth and trades require recorded session data.";

// How a resource treats an argument.
enum class Takes : std::uint8_t { refused, required, optional };

struct Resource {
    std::string_view name;
    std::string_view venueType;
    std::string_view timeKey;
    Takes contract;
    // from_ms and to_ms together.
    Takes window;
    Takes interval;
    Takes dex;
};

// In catalog order; a request stores its resource's index here.
constexpr std::array<Resource, 10> resources = {{
    {"candles", "candleSnapshot", "t", Takes::required, Takes::required, Takes::required, Takes::refused},
    {"funding_history", "fundingHistory", "time", Takes::required, Takes::required, Takes::refused,
     Takes::refused},
    {"book", "l2Book", "time", Takes::required, Takes::refused, Takes::refused, Takes::refused},
    {"trades", "recentTrades", "time", Takes::required, Takes::refused, Takes::refused, Takes::refused},
    {"context", "metaAndAssetCtxs", "time", Takes::refused, Takes::refused, Takes::refused, Takes::optional},
    {"metadata", "meta", "time", Takes::refused, Takes::refused, Takes::refused, Takes::optional},
    {"mids", "allMids", "time", Takes::refused, Takes::refused, Takes::refused, Takes::optional},
    {"predicted_funding", "predictedFundings", "time", Takes::refused, Takes::refused, Takes::refused,
     Takes::refused},
    {"spot_context", "spotMetaAndAssetCtxs", "time", Takes::refused, Takes::refused, Takes::refused,
     Takes::refused},
    {"dexes", "perpDexs", "time", Takes::refused, Takes::refused, Takes::refused, Takes::refused},
}};
constexpr std::size_t candles = 0;

constexpr std::array<std::string_view, 14> intervals = {"1m", "3m", "5m",  "15m", "30m", "1h", "2h",
                                                        "4h", "8h", "12h", "1d",  "3d",  "1w", "1M"};

// The clock of the store: whole seconds, in milliseconds.
std::uint64_t now(const Controller& c) {
    return crypto::crypto::wallNow(c) / base::clock_units::msPerSecond * base::clock_units::msPerSecond;
}

std::uint64_t age(std::uint64_t now, std::uint64_t since) { return now > since ? now - since : 0; }

bool present(const json::Value& arguments, std::string_view key) { return arguments.find(key) != nullptr; }

std::string_view networkName(VenueNetwork network) {
    return network == VenueNetwork::live ? "live" : "testnet";
}

std::string_view stateName(ResearchEntry::State state) {
    switch (state) {
    case ResearchEntry::State::pending:
        return "pending";
    case ResearchEntry::State::done:
        return "ready";
    case ResearchEntry::State::failed:
        return "failed";
    }
    return "failed";
}

base::Result<std::string> contractOf(const json::Value& arguments) {
    const std::string_view contract = TRY(readers::text(arguments, "contract"));
    const bool printable =
        std::ranges::all_of(contract, [](char byte) { return byte >= 0x21 && byte <= 0x7e; });
    if (contract.empty() || !printable) return fail(Error::InvalidContract);
    if (contract.size() > maxContractBytes) return fail(Error::InvalidText);
    return std::string{contract};
}

base::Result<std::string> dexOf(const json::Value& arguments) {
    const std::string_view dex = TRY(readers::text(arguments, "dex"));
    const bool control = std::ranges::any_of(dex, [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value < 0x20 || value == 0x7f;
    });
    if (dex.size() > maxDexBytes || !base::utf8::valid(dex) || control) return fail(Error::InvalidText);
    return std::string{dex};
}

// The request of a fetch, checked in the order the agent is told of its faults.
base::Result<ResearchEntry> readFetch(const json::Value& arguments) {
    TRY(readers::only(
        arguments, {"operation", "resource", "network", "contract", "dex", "interval", "from_ms", "to_ms"}));
    ResearchEntry entry;
    const std::string_view name = TRY(readers::text(arguments, "resource"));
    const auto found = std::ranges::find(resources, name, &Resource::name);
    if (found == resources.end()) return fail(Error::UnknownResource);
    const Resource& resource = *found;
    entry.resource = static_cast<std::uint8_t>(found - resources.begin());

    const std::string_view network = TRY(readers::text(arguments, "network"));
    if (network != "live" && network != "testnet") return fail(Error::InvalidNetwork);
    entry.network = network == "live" ? VenueNetwork::live : VenueNetwork::testnet;

    const auto matches = [&](Takes takes, std::string_view key) {
        return takes == Takes::optional || (takes == Takes::required) == present(arguments, key);
    };
    if (!matches(resource.contract, "contract") || !matches(resource.window, "from_ms") ||
        !matches(resource.window, "to_ms") || !matches(resource.interval, "interval"))
        return fail(Error::InvalidResourceArguments);

    if (resource.contract == Takes::required) entry.contract = TRY(contractOf(arguments));
    if (resource.window == Takes::required) {
        const std::uint64_t from = TRY(readers::integer(arguments, "from_ms"));
        const std::uint64_t to = TRY(readers::integer(arguments, "to_ms"));
        if (from >= to || to > latestTimeMs) return fail(Error::InvalidTimeWindow);
        entry.from_ms = from;
        entry.to_ms = to;
    }
    if (resource.interval == Takes::required) {
        const std::string_view interval = TRY(readers::text(arguments, "interval"));
        if (std::ranges::find(intervals, interval) == intervals.end()) return fail(Error::InvalidInterval);
        entry.interval = interval;
    }
    if (present(arguments, "dex")) {
        if (resource.dex == Takes::refused) return fail(Error::UnexpectedDex);
        entry.dex = TRY(dexOf(arguments));
    }
    return entry;
}

// The venue's "/info" body of a checked request, members in the venue's documented order.
std::string body(const ResearchEntry& entry) {
    const Resource& resource = resources[entry.resource];
    json::Writer out;
    out.beginObject();
    out.member("type", resource.venueType);
    if (entry.resource == candles) {
        out.key("req");
        out.beginObject();
        out.member("coin", entry.contract);
        out.member("interval", entry.interval);
        out.key("startTime");
        out.unsignedInteger(*entry.from_ms);
        out.key("endTime");
        out.unsignedInteger(*entry.to_ms);
        out.endObject();
    } else if (resource.contract == Takes::required) {
        out.member("coin", entry.contract);
        if (entry.from_ms) {
            out.key("startTime");
            out.unsignedInteger(*entry.from_ms);
            out.key("endTime");
            out.unsignedInteger(*entry.to_ms);
        }
    } else if (resource.dex == Takes::optional) {
        // The venue reads a missing dex and an empty one alike; it is always written.
        out.member("dex", entry.dex);
    }
    out.endObject();
    return out.take();
}

// Busy slots hold a live pending request; of the others, the smallest token is taken, so a
// never-used slot comes first and then the oldest request.
ResearchEntry* freeSlot(Controller& c, std::uint64_t now) {
    ResearchEntry* chosen = nullptr;
    for (ResearchEntry& entry : c.research) {
        const bool busy = entry.state == ResearchEntry::State::pending && entry.token != 0 &&
                          age(now, entry.requested_at_ms) <= requestTimeoutMs;
        if (busy) continue;
        if (chosen == nullptr || entry.token < chosen->token) chosen = &entry;
    }
    return chosen;
}

std::optional<std::uint64_t> itemTime(const json::Value& item, std::string_view key) {
    const json::Value* value = item.find(key);
    if (value == nullptr) return std::nullopt;
    if (const std::int64_t* number = value->asInteger(); number && *number >= 0)
        return static_cast<std::uint64_t>(*number);
    if (const std::string* text = value->asString()) {
        std::uint64_t parsed = 0;
        const char* end = text->data() + text->size();
        const auto [stop, error] = std::from_chars(text->data(), end, parsed);
        if (!text->empty() && error == std::errc{} && stop == end) return parsed;
    }
    return std::nullopt;
}

struct Page {
    std::uint64_t offset = 0;
    std::uint64_t limit = defaultPageSize;
};

// The replies' records: each member is written under its own name, in declaration order.
struct ResultReply {
    bool ok = true;
    std::string request_id;
    std::string_view status;
    std::optional<std::string_view> error;
    std::string_view source;
    std::string_view network;
    std::string_view resource;
    std::string_view contract;
    std::string_view dex;
    std::string_view interval;
    std::optional<std::uint64_t> requested_from_ms;
    std::optional<std::uint64_t> requested_to_ms;
    std::optional<std::uint64_t> observed_first_ms;
    std::optional<std::uint64_t> observed_last_ms;
    bool venue_limit_reached = false;
    std::uint64_t received_at_ms = 0;
    std::optional<std::uint64_t> age_ms;
    std::string_view coverage;
    std::optional<std::uint64_t> total;
    std::uint64_t offset = 0;
    std::optional<std::uint64_t> next_offset;
};
BOOST_DESCRIBE_STRUCT(ResultReply, (),
                      (ok, request_id, status, error, source, network, resource, contract, dex, interval,
                       requested_from_ms, requested_to_ms, observed_first_ms, observed_last_ms,
                       venue_limit_reached, received_at_ms, age_ms, coverage, total, offset, next_offset))

constexpr std::array<std::string_view, resources.size()> resourceNames = [] {
    std::array<std::string_view, resources.size()> names{};
    for (std::size_t i = 0; i < resources.size(); ++i) names[i] = resources[i].name;
    return names;
}();

struct CatalogReply {
    bool ok = true;
    std::string_view source = research::source;
    std::array<std::string_view, 2> networks = {"live", "testnet"};
    decltype(resourceNames) resources = resourceNames;
    std::string_view workflow = research::workflow;
    std::string_view coverage = catalogCoverage;
    std::uint64_t retained_requests = crypto::crypto::researchSlots;
    std::uint64_t max_page_size = maxPageSize;
};
BOOST_DESCRIBE_STRUCT(CatalogReply, (),
                      (ok, source, networks, resources, workflow, coverage, retained_requests, max_page_size))

const char* writeResult(App& app, const ResearchEntry& entry, Page page, std::uint64_t now) {
    const Resource& resource = resources[entry.resource];
    const json::Array* items = entry.document ? entry.document->asArray() : nullptr;
    const std::uint64_t total = items ? items->size() : 0;
    const std::uint64_t start = std::min(page.offset, total);
    const std::uint64_t count = std::min(page.limit, total - start);
    const std::uint64_t next = start + count;

    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;
    if (items) {
        for (const json::Value& item : *items) {
            if (!item.isObject()) continue;
            const std::optional<std::uint64_t> time = itemTime(item, resource.timeKey);
            if (!time) continue;
            first = first ? std::min(*first, *time) : *time;
            last = last ? std::max(*last, *time) : *time;
        }
    }
    const bool failed = entry.state == ResearchEntry::State::failed;

    releaseReply(app.rpc);
    try {
        json::Writer out;
        out.beginObject();
        json::writeMembers(
            out, ResultReply{.ok = !failed,
                             .request_id = std::to_string(entry.token),
                             .status = stateName(entry.state),
                             .error = failed ? std::optional<std::string_view>{entry.error} : std::nullopt,
                             .source = source,
                             .network = networkName(entry.network),
                             .resource = resource.name,
                             .contract = entry.contract,
                             .dex = entry.dex,
                             .interval = entry.interval,
                             .requested_from_ms = entry.from_ms,
                             .requested_to_ms = entry.to_ms,
                             .observed_first_ms = first,
                             .observed_last_ms = last,
                             .venue_limit_reached =
                                 total >= (entry.resource == candles ? candleVenueLimit : venueLimit),
                             .received_at_ms = entry.completed_ms,
                             .age_ms = entry.completed_ms != 0 ? std::optional{age(now, entry.completed_ms)}
                                                               : std::nullopt,
                             .coverage = resultCoverage,
                             .total = items ? std::optional{total} : std::nullopt,
                             .offset = start,
                             .next_offset = next < total ? std::optional{next} : std::nullopt});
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
        // Read back whole, so the venue's values reach the agent in order and type, in reply notation.
        const base::Result<json::Value> reply = json::parse(out.take());
        if (!reply) return outOfMemoryReply.data();
        return valueReply(app.rpc, *reply);
    } catch (const std::bad_alloc&) {
        releaseReply(app.rpc);
        return outOfMemoryReply.data();
    }
}

const char* catalog(App& app) {
    releaseReply(app.rpc);
    try {
        return storeReply(app.rpc, json::writeRecordText(CatalogReply{}));
    } catch (const std::bad_alloc&) {
        releaseReply(app.rpc);
        return outOfMemoryReply.data();
    }
}

base::Result<const char*> fetch(App& app, const json::Value& arguments) {
    ResearchEntry request = TRY(readFetch(arguments));
    if (app.session.offline) return fail(Error::Offline);
    Controller& c = app.crypto;
    const std::uint64_t clock = now(c);
    ResearchEntry* slot = freeSlot(c, clock);
    if (slot == nullptr) return fail(Error::ResearchRequestsBusy);
    if (c.research_counter >= market::request_token::counterLimit) return fail(Error::RequestIdLimit);
    const std::string text = body(request);

    c.research_counter += 1;
    request.token =
        (std::uint64_t{static_cast<std::uint8_t>(market::request_token::TokenTag::research)} << 56) |
        c.research_counter;
    request.used = true;
    request.state = ResearchEntry::State::pending;
    request.requested_at_ms = clock;
    *slot = std::move(request);
    // A transport failure reaches the entry through the reply callback.
    kesto_crypto_request(hyperliquid, static_cast<std::int32_t>(slot->network), "/info", text.c_str(), "{}",
                         slot->token);
    // The transport may have answered already; the slot is read again for the reply.
    return writeResult(app, *slot, Page{}, clock);
}

base::Result<std::uint64_t> requestId(const json::Value& arguments) {
    const std::string_view text = TRY(readers::text(arguments, "request_id"));
    std::uint64_t id = 0;
    const char* end = text.data() + text.size();
    const bool digits = std::ranges::all_of(text, [](char byte) { return byte >= '0' && byte <= '9'; });
    if (text.empty() || text.size() > maxRequestIdDigits || !digits) return fail(Error::InvalidRequestId);
    const auto [stop, error] = std::from_chars(text.data(), end, id);
    if (error != std::errc{} || stop != end) return fail(Error::InvalidRequestId);
    return id;
}

base::Result<const char*> result(App& app, const json::Value& arguments) {
    TRY(readers::only(arguments, {"operation", "request_id", "offset", "limit"}));
    const std::uint64_t id = TRY(requestId(arguments));
    const Page page{.offset = TRY(readers::integer(arguments, "offset", 0)),
                    .limit = TRY(readers::integer(arguments, "limit", defaultPageSize))};
    Controller& c = app.crypto;
    const auto entry = std::ranges::find_if(
        c.research, [&](const ResearchEntry& e) { return id != 0 && e.used && e.token == id; });
    if (entry == c.research.end()) return fail(Error::ResearchRequestExpiredOrUnknown);

    const std::uint64_t clock = now(c);
    if (entry->state == ResearchEntry::State::pending &&
        age(clock, entry->requested_at_ms) > requestTimeoutMs) {
        entry->state = ResearchEntry::State::failed;
        entry->error = "PublicDataRequestTimedOut";
    }
    if (page.limit < 1 || page.limit > maxPageSize || page.offset > maxOffset)
        return fail(Error::InvalidPage);
    return writeResult(app, *entry, page, clock);
}

} // namespace

base::Result<const char*> rpcData(App& app, const json::Value& request) {
    const std::string_view operation = TRY(readers::text(request, "operation"));
    if (operation == "catalog") {
        TRY(readers::only(request, {"operation"}));
        return catalog(app);
    }
    if (operation == "fetch") return fetch(app, request);
    if (operation == "result") return result(app, request);
    return fail(Error::UnknownDataOperation);
}

} // namespace app::rpc::research
