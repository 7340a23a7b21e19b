#include "app/shell/notifications.hpp"

#include "app/disclosures/store.hpp"
#include "app/shell/app.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <ranges>
#include <vector>

namespace app::notifications {
namespace {

constexpr std::int64_t alertPage = 64;

base::Result<void> queueNewAlerts(App& app, congress::Db& db) {
    Watermark& watermark = app.notifications.watermark;
    // Newest first, page by page, until a page reaches what was already shown.
    std::vector<congress::Rows<congress::Alert>> pages;
    for (std::int64_t offset = 0;; offset += alertPage) {
        congress::Rows<congress::Alert> page =
            TRY(db.alertWindow(congress::AlertScope::all, offset, alertPage));
        const bool last =
            static_cast<std::int64_t>(page.size()) < alertPage || page.back().id <= watermark.lastId;
        pages.push_back(std::move(page));
        if (last) break;
    }
    for (const congress::Rows<congress::Alert>& page : std::views::reverse(pages)) {
        for (const congress::Alert& alert : std::views::reverse(page)) {
            if (alert.id <= watermark.lastId) continue;
            // The queue repairs a bad text itself: one damaged message must not hold back the rest.
            app.toasts.tick(app.toasts.millisecondsOf(app.clock.mediaSeconds()));
            app.toasts.add(alertToastTitle, alert.message, app.toasts.clock_ms(), ui::toasts::Tone::alert);
            watermark.lastId = alert.id;
        }
    }
    return {};
}

} // namespace

base::Result<void> prime(Watermark& watermark, congress::Db& db, std::uint64_t generation) {
    if (watermark.primed && watermark.database == generation) return {};
    const congress::Rows<congress::Alert> newest = TRY(db.alertWindow(congress::AlertScope::all, 0, 1));
    watermark = {.database = generation, .lastId = newest.empty() ? 0 : newest.front().id, .primed = true};
    return {};
}

void pollToastAlerts(App& app) {
    congress::Db* db = congress_view::database(app);
    if (!db) return;
    Watermark& watermark = app.notifications.watermark;
    base::Result<void> polled{};
    if (!watermark.primed || watermark.database != app.congress.generation) {
        polled = prime(watermark, *db, app.congress.generation);
    } else {
        polled = queueNewAlerts(app, *db);
    }
    if (!polled) app.status.set(alertPollFailure, true);
}

void pollNow(App& app) {
    State& state = app.notifications;
    const std::int64_t now = app.clock.unixSeconds();
    const bool recent = now >= state.lastPoll && now - state.lastPoll < alertPollSeconds;
    if (!app.session.running || (recent && state.polledRevision == app.congress.storeRevision)) return;
    // The sidebar's tracked rows and unread badge need the store whether or not a pane shows it.
    congress::Db* db = congress_view::init(app);
    if (!db) return;
    state.lastPoll = now;
    state.polledRevision = app.congress.storeRevision;
    pollToastAlerts(app);
    if (const auto unread = db->alertCount(congress::AlertScope::unseenOnly); unread)
        app.indicators.unreadAlerts = static_cast<std::uint64_t>(std::max<std::int64_t>(0, *unread));
}

void tickToasts(App& app) {
    app.toasts.tick(app.toasts.millisecondsOf(app.clock.mediaSeconds()));
    ui::toasts::publish(app.toasts, app.notifications.toasts);
}

} // namespace app::notifications
