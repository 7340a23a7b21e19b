// Toasts: the queue's one-second ageing and hand-over to the native layer, and the alerts of new
// filings by tracked politicians that become "Congress Alert" toasts, each once per process.
#pragma once

#include "congress/congress.hpp"
#include "ui/toasts.hpp"

#include <cstdint>
#include <string_view>

namespace app {
struct App;
}

namespace app::notifications {

inline constexpr std::string_view alertToastTitle = "Congress Alert";
inline constexpr std::string_view alertPollFailure = "Could not read new disclosure notifications";
// The sidebar's drawing polls for new alerts at most this often.
inline constexpr std::int64_t alertPollSeconds = 5;

// The newest alert already accounted for, and the store it was read from.
struct Watermark {
    std::uint64_t database = 0; // the generation of the open handle
    std::int64_t lastId = 0;
    bool primed = false;
};

struct State {
    Watermark watermark;
    std::int64_t lastPoll = 0;        // Unix seconds
    std::uint64_t polledRevision = 0; // the store revision of the last poll
    // What of the toast list the native layer was last handed.
    ui::toasts::Publication toasts;
};

// Reads the newest alert's id unless already primed for this store, so that only later alerts
// become toasts.
base::Result<void> prime(Watermark& watermark, congress::Db& db, std::uint64_t generation);

// Queues a toast for every alert newer than the watermark, oldest first. The first poll for a
// store only primes. A failure leaves the status notice "Could not read new disclosure
// notifications"; what was queued before it stays.
void pollToastAlerts(App& app);
// The tick's poll, at most once every alertPollSeconds and whenever the store changed: it opens the
// store if it is not open yet, new alerts become toasts and the header's unread count is read
// again, whether the sidebar is shown or not.
void pollNow(App& app);

// Ages the queue on the media clock and hands the list over when it changed.
void tickToasts(App& app);

} // namespace app::notifications
