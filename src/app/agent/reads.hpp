// The read-only agent methods over the workspace and the securities: the dock model laid out
// (`workspace`), the watchlist keys page by page (`watchlist`) and the quote rows page by page
// (`quotes`), with the revisions that tell an agent paging through them that they changed.
#pragma once

#include "app/window/popouts.hpp"
#include "base/result.hpp"
#include "market/data_source.hpp"
#include "market/security_slots.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace app {
struct App;
}

namespace app::rpc {

class ReplyWriter;

// The slot holds a streamed quote.
bool isQuoteMember(const market::security_slots::SecuritySlot& slot);
// Not offline, the public stream connected, a last price, and its time at most 5 s ahead of now
// and less than 16 s old.
bool quoteFresh(const App& app, const market::security_slots::SecuritySlot& slot);
// The slot's source override when set, else the source of its bars.
market::data_source::Source slotSource(const market::security_slots::SecuritySlot& slot);

// Wyhash (seed 0) over each watchlist entry: its registry index and its key's length as 8 bytes
// little-endian each, then the key's bytes.
std::uint64_t watchlistRevision(const App& app);

struct QuoteMembership {
    std::uint64_t total = 0;
    // The same hash as the watchlist's over the members in registry order; prices do not enter.
    std::uint64_t revision = 0;
};
QuoteMembership quoteMembership(const App& app);
// The quote rows of members start to end − 1 (member positions, not registry indices).
void writeQuotePage(ReplyWriter& out, const App& app, std::uint64_t start, std::uint64_t end);

// The popout windows: pane_id, surface, the window frame and its content area below the header.
void writeWindows(ReplyWriter& out, const std::vector<popouts::FloatingWindow>& windows);

// The first page the state and workspace replies carry of the watchlist and the quotes.
inline constexpr std::uint64_t firstPageSize = 200;

base::Result<const char*> rpcWorkspace(App& app, const json::Value& arguments);
base::Result<const char*> rpcWatchlist(App& app, const json::Value& arguments);
base::Result<const char*> rpcQuotes(App& app, const json::Value& arguments);

} // namespace app::rpc
