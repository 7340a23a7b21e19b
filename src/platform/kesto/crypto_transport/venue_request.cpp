#include "platform/kesto/crypto_transport/venue_request.hpp"

#include "json/value.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace kesto::crypto_transport {

namespace {

// The bytes of a text when it has at most `max` of them.
std::optional<std::string_view> bounded(const char* text, std::size_t max) {
    if (text == nullptr) return std::nullopt;
    const std::size_t length = ::strnlen(text, max + 1);
    if (length > max) return std::nullopt;
    return std::string_view{text, length};
}

std::span<const std::string_view> allowedPaths(Venue venue) {
    if (venue == Venue::hyperliquid) return hyperliquidPaths;
    return derivePaths;
}

bool sentOnce(Venue venue, std::string_view path) {
    return venue == Venue::hyperliquid ? path == "/exchange" : path.starts_with("/private/");
}

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separators.
bool hasLineBreak(std::string_view value) {
    constexpr std::string_view breaks[] = {"\n", "\v", "\f", "\r", "\u0085", "\u2028", "\u2029"};
    return std::ranges::any_of(breaks, [value](std::string_view mark) { return value.contains(mark); });
}

std::expected<std::vector<std::pair<std::string, std::string>>, Refusal> readHeaders(std::string_view text) {
    const auto parsed = json::parse(text);
    const json::Object* object = parsed ? parsed->asObject() : nullptr;
    // A name given twice would leave which value counts to chance.
    if (object == nullptr || object->hasDuplicateKeys())
        return std::unexpected(Refusal::invalidAuthentication);
    std::vector<std::pair<std::string, std::string>> headers;
    for (const json::Member& member : object->members()) {
        const std::string* value = member.value.asString();
        if (std::ranges::find(authenticationHeaders, member.key) == std::end(authenticationHeaders) ||
            value == nullptr || hasLineBreak(*value)) {
            return std::unexpected(Refusal::invalidAuthentication);
        }
        headers.emplace_back(member.key, *value);
    }
    return headers;
}

} // namespace

std::expected<VenueRequest, Refusal> CheckRequest(std::int32_t venue, std::int32_t network, const char* path,
                                                  const char* body, const char* headers) {
    const bool known = venue >= 0 && static_cast<std::size_t>(venue) < venueCount && network >= 0 &&
                       static_cast<std::size_t>(network) < networkCount;
    const auto route = bounded(path, maxPathBytes);
    const auto payload = bounded(body, maxBodyBytes);
    if (!known || !route || !payload) return std::unexpected(Refusal::invalidRequest);
    const auto where = static_cast<Venue>(venue);
    if (std::ranges::find(allowedPaths(where), *route) == allowedPaths(where).end()) {
        return std::unexpected(Refusal::invalidRequest);
    }

    VenueRequest request;
    request.url = std::string{RestBase(where, static_cast<Network>(network))} + std::string{*route};
    request.body = std::string{*payload};
    request.sending = sentOnce(where, *route) ? Sending::once : Sending::shared;
    if (headers == nullptr || headers[0] == '\0') return request;
    // Headers past the bound are refused rather than dropped: a private call sent without them
    // would be a different request from the one the caller signed.
    const auto text = bounded(headers, maxHeadersBytes);
    if (!text) return std::unexpected(Refusal::invalidAuthentication);
    auto pairs = readHeaders(*text);
    if (!pairs) return std::unexpected(pairs.error());
    request.headers = std::move(*pairs);
    return request;
}

} // namespace kesto::crypto_transport
