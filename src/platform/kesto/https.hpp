// One-shot HTTPS GET requests for the core (news, yield curves, economic series): kesto_request
// answers through qiv_received on the main thread, with the HTTP status and body as received.
#pragma once

#include "platform/kesto/network.hpp"

#include <QUrl>

#include <optional>

namespace kesto::https {

using namespace std::chrono_literals;

// Idle and whole-request time-outs, and the largest body held.
inline constexpr network::Limits getLimits{.idle = 20s, .total = 20s, .maxBody = 32 * network::mebibyte};

// The URL of a GET: an absolute https URL (the scheme in any case) with a host; none otherwise.
std::optional<QUrl> RequestUrl(const char* text);

// Starts one GET with the fixed User-Agent. Redirects are followed, but only to https. `done`
// runs once on the main thread unless CancelAll comes first.
void Get(const QUrl& url, const network::Limits& limits, network::Done done);

// Aborts every GET in flight without answering; used when the application quits.
void CancelAll();

} // namespace kesto::https
