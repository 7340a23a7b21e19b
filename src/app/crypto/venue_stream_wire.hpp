// What the venue stream's files share: the outgoing message writers, the backoff, and the handler
// of one parsed message of the current stream.
#pragma once

#include "app/crypto/venue_stream.hpp"
#include "boundary/kesto.h"
#include "trading/venue_stream_message.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace app::crypto::venue_stream::wire {

using crypto::Controller;
using crypto::Venue;
using crypto::VenueNetwork;

namespace message = trading::venue_stream_message;
namespace request_id = message::request_id;

inline void redraw() { kesto_redraw_after(crypto::redrawDelayMs); }

inline trading::crypto_protocol::Network tickerNetwork(const Controller& c) {
    return c.network == VenueNetwork::live ? trading::crypto_protocol::Network::live
                                           : trading::crypto_protocol::Network::testnet;
}

inline bool derive(const Controller& c) { return c.venue == Venue::derive; }

inline void report(Controller& c, const base::Result<void>& result) {
    if (!result) crypto::showError(c, result.error());
}

// Sends one message on the current stream; a stream that is gone takes nothing.
inline void send(Controller& c, const std::string& text) {
    if (c.stream.token != 0) kesto_stream_send(c.stream.token, text.c_str());
}

// {"method":M,"subscription":{"type":T, then the members in order}}
template <typename... Members>
inline std::string subscription(std::string_view method, std::string_view type, Members&&... members) {
    json::Writer out;
    out.beginObject();
    out.member("method", method);
    out.key("subscription");
    out.beginObject();
    out.member("type", type);
    (members(out), ...);
    out.endObject();
    out.endObject();
    return out.take();
}

inline auto text(std::string_view key, std::string_view value) {
    return [key, value](json::Writer& out) { out.member(key, value); };
}

inline auto flag(std::string_view key, bool value) {
    return [key, value](json::Writer& out) {
        out.key(key);
        out.boolean(value);
    };
}

// {"id":I,"method":M,"params":{"channels":[...]}}
inline std::string channels(std::uint64_t id, std::string_view method,
                            const std::vector<std::string>& names) {
    json::Writer out;
    out.beginObject();
    out.key("id");
    out.unsignedInteger(id);
    out.member("method", method);
    out.key("params");
    out.beginObject();
    out.key("channels");
    out.beginArray();
    for (const std::string& name : names) out.string(name);
    out.endArray();
    out.endObject();
    out.endObject();
    return out.take();
}

inline void backoff(crypto::VenueStream& s, double now) {
    s.next_reconnect = now + s.reconnect_delay;
    s.reconnect_delay = std::min(2 * s.reconnect_delay, maxReconnectDelay);
}

// One message of the current stream, parsed: read by the rules of the scope's venue, then applied.
void handleMessage(Controller& c, const json::Value& received, double now);

} // namespace app::crypto::venue_stream::wire
