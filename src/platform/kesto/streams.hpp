// Long-lived WebSocket streams for the core (the public market streams and the venue's private
// stream), one per RequestToken: kesto_stream_open, kesto_stream_send and kesto_stream_close, with
// every event answered through qiv_stream_received on the main thread.
#pragma once

#include <chrono>
#include <cstddef>

namespace kesto::streams {

using namespace std::chrono_literals;

inline constexpr std::size_t maxUrlBytes = 8192;
// The largest message either way, in bytes of UTF-8 for text.
inline constexpr std::size_t maxMessageBytes = 1'048'576;
// A stream that has not opened by then fails.
inline constexpr auto openingTime = 20s;

// Closes every stream as kesto_stream_close does, without events; used when the application quits.
void CloseAll();

} // namespace kesto::streams
