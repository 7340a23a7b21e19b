#include "app/disclosures/store.hpp"

#include "app/shell/app.hpp"
#include "app/shell/notifications.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"
#include "congress/sources.hpp"

#include "base/utf8.hpp"

#include <limits>
#include <sqlite3.h>

namespace app::congress_view {
namespace {

using base::Error;
using base::fail;
using congress::ingest::ReplyKind;
using Run = action_range::CongressRefresh;

constexpr std::size_t maxMessageBytes = 256;

std::optional<std::int64_t> afterInterval(std::int64_t now, std::int64_t interval) {
    if (interval == 0 || now > std::numeric_limits<std::int64_t>::max() - interval) return std::nullopt;
    return now + interval;
}

// An attempt was made (or stopped): the next one is an interval away.
void attempted(App& app, std::int64_t now) {
    DisclosureSchedule& schedule = app.disclosures;
    schedule.last_attempt = now;
    schedule.last_tick = now;
    schedule.awaiting_start = false;
    schedule.next_attempt = afterInterval(now, schedule.interval_seconds);
}

void send(const congress::ingest::Request& request) {
    kesto_congress_request(std::string{request.method}.c_str(), request.url.c_str(), request.body.c_str(),
                           request.referer.c_str(), request.pdf ? 1 : 0, request.token);
}

void showCancelled(App& app, Error error) { app.status.show(error); }

void rebuildStatusLine(App& app) {
    const DisclosureSchedule& schedule = app.disclosures;
    app.congress.statusLine = app.congress.disclosures.statusLine(
        {schedule.last_attempt, schedule.next_attempt}, app.clock.unixSeconds());
    app.indicators.disclosureRefreshRunning = app.congress.disclosures.running();
}

void setMessage(State& state, Error error) {
    state.message = base::utf8::cutCopy(congress::failureText(error), maxMessageBytes);
}

// An older install kept its store under HOME; it is copied only into a store that holds nothing.
base::Result<void> importLegacy(State& state, congress::Db& db) {
    if (!state.legacyHome) return fail(Error::DatabaseOpenFailed);
    std::string path = *state.legacyHome + std::string{legacyFile};
    if (path.size() + 1 > maxLegacyPathBytes) return fail(Error::InvalidInput);
    return db.importReadOnly(path);
}

// The open's last step: the counts, and the older install's store when this one is empty.
void readCounts(App& app, congress::Db& db) {
    State& state = app.congress;
    base::Result<congress::Stats> stats = db.stats();
    if (!stats) return setMessage(state, stats.error());
    const auto holdsAny = [](const congress::Stats& s) { return s.politicians || s.filings || s.trades; };
    if (!holdsAny(*stats)) {
        if (const base::Result<void> imported = importLegacy(state, db); !imported)
            return setMessage(state, imported.error());
        stats = db.stats();
        if (!stats) return setMessage(state, stats.error());
    }
    congress_ui::Live& live = congress_ui::live(app);
    live.stats = *stats;
    live.notice.clear();
    live.reloadNeeded = true;
}

} // namespace

bool readOnly(congress::Db& db) { return sqlite3_db_readonly(db.connection().handle(), "main") == 1; }

congress::Db* database(App& app) { return app.congress.db ? &*app.congress.db : nullptr; }

congress::Db* init(App& app) {
    State& state = app.congress;
    if (state.db || state.openTried) return database(app);
    state.openTried = true;
    const char* path = kesto_data_path(std::string{databaseFile}.c_str());
    if (!path) {
        state.message = noSnapshotText;
        return nullptr;
    }
    auto opened = congress::Db::open(path);
    if (!opened) {
        state.message = base::utf8::cutCopy(congress::failureText(opened.error()), maxMessageBytes);
        return nullptr;
    }
    state.db.emplace(std::move(*opened));
    ++state.generation;
    state.message.clear();
    readCounts(app, *state.db);
    return database(app);
}

void retryOpen(App& app) {
    if (!app.congress.db) app.congress.openTried = false;
}

void close(App& app) {
    State& state = app.congress;
    congress_ui::deinit(app);
    if (state.initialised && state.disclosures.running()) state.disclosures.cancel();
    state.initialised = false;
    state.db.reset();
    state.openTried = false;
    state.tracked.clear();
    state.trackedRevision.reset();
}

base::Result<void> startDisclosures(App& app, std::string_view arguments) {
    if (app.session.offline) return fail(Error::Offline);
    congress::Db* db = init(app);
    if (!db) return fail(Error::CongressUnavailable);
    TRY(notifications::prime(app.notifications.watermark, *db, app.congress.generation));
    State& state = app.congress;
    if (!state.initialised) {
        if (readOnly(*db)) return fail(Error::ReadOnly);
        state.initialised = true;
    }
    if (state.disclosures.running()) return {};
    const std::int64_t now = app.clock.unixSeconds();
    TRY(state.disclosures.start(*db, arguments, now));
    attempted(app, now);
    pumpDisclosures(app);
    return {};
}

void pumpDisclosures(App& app) {
    State& state = app.congress;
    if (!app.session.running || app.session.offline || !state.initialised) return;
    if (congress::Db* db = database(app)) {
        if (auto pumped = state.disclosures.pump(*db, app.clock.unixSeconds(), send); !pumped)
            showCancelled(app, pumped.error());
    }
    rebuildStatusLine(app);
}

void cancelDisclosures(App& app) {
    if (app.congress.initialised) app.congress.disclosures.cancel();
    kesto_congress_cancel();
    attempted(app, app.clock.unixSeconds());
    pumpDisclosures(app);
}

base::Result<void> answerTerms(App& app, bool accept) {
    congress::Db* db = database(app);
    if (!app.congress.initialised || !db) return fail(Error::NoConsentPending);
    TRY(app.congress.disclosures.grantSenateConsent(*db, accept));
    pumpDisclosures(app);
    return {};
}

base::Result<void> toggleRefresh(App& app) {
    if (app.congress.initialised && app.congress.disclosures.running()) {
        cancelDisclosures(app);
        return {};
    }
    TRY(startDisclosures(app, {}));
    pumpDisclosures(app);
    return {};
}

base::Result<void> runControl(App& app, std::int32_t action) {
    base::Result<void> result{};
    switch (action) {
    case action_range::id(Run::stop):
        cancelDisclosures(app);
        break;
    case action_range::id(Run::reviewTerms): {
        const std::string home = std::string{congress::sources::senateSearchOrigin} + "/search/home/";
        kesto_open_url(home.c_str());
        break;
    }
    case action_range::id(Run::acceptTerms):
        result = answerTerms(app, true);
        break;
    case action_range::id(Run::houseOnly):
        if (app.congress.initialised) result = answerTerms(app, false);
        break;
    default:
        break;
    }
    pumpDisclosures(app);
    return result;
}

void received(App& app, std::uint64_t token, std::int32_t status, std::int32_t kind, std::string_view bytes) {
    State& state = app.congress;
    congress::Db* db = database(app);
    if (!state.initialised || !db) return;
    if (kind < static_cast<std::int32_t>(ReplyKind::body) ||
        kind > static_cast<std::int32_t>(ReplyKind::pdfFailed))
        return;
    const std::uint64_t changed = state.disclosures.changed;
    const congress::ingest::Reply reply{token, status, static_cast<ReplyKind>(kind), bytes};
    if (auto handled = state.disclosures.receive(*db, reply, app.clock.unixSeconds()); !handled) {
        showCancelled(app, handled.error());
        rebuildStatusLine(app);
        return;
    }
    if (state.disclosures.changed != changed) {
        // Chart markers and the sidebar's tracked rows compare this and reload.
        ++state.storeRevision;
        state.message.clear();
        notifications::pollNow(app);
    }
    pumpDisclosures(app);
    kesto_redraw();
}

void tick(App& app) {
    DisclosureSchedule& schedule = app.disclosures;
    const std::int64_t now = app.clock.unixSeconds();
    const bool running = app.congress.initialised && app.congress.disclosures.running();
    if (schedule.interval_seconds != 0 && !schedule.awaiting_start && !app.session.offline && !running &&
        schedule.next_attempt && now >= *schedule.next_attempt) {
        schedule.last_attempt = now;
        schedule.next_attempt = afterInterval(now, schedule.interval_seconds);
        schedule.awaiting_start = true;
        if (auto started = startDisclosures(app, {}); !started) {
            schedule.last_tick = now;
            schedule.awaiting_start = false;
            schedule.next_attempt = afterInterval(now, schedule.interval_seconds);
            app.status.show(started.error());
        }
    }
    pumpDisclosures(app);
    notifications::pollNow(app);
}

void shutdown(App& app) {
    // A run stopped by quitting starts afresh next time; nothing of it is waited for.
    if (app.congress.initialised && app.congress.disclosures.running()) app.congress.disclosures.cancel();
    kesto_congress_stop();
    close(app);
}

const congress::Rows<congress::PoliticianSummary>& trackedPoliticians(App& app) {
    State& state = app.congress;
    congress::Db* db = database(app);
    if (!db) {
        state.tracked.clear();
        state.trackedRevision.reset();
    } else if (state.trackedRevision != state.storeRevision) {
        auto rows =
            db->politicianRows({}, std::nullopt, congress::PoliticianScope::trackedOnly, std::nullopt);
        state.tracked = rows ? std::move(*rows) : congress::Rows<congress::PoliticianSummary>{};
        state.trackedRevision = state.storeRevision;
    }
    return state.tracked;
}

base::Result<void> stopTracking(App& app, std::int64_t politicianId) {
    congress::Db* db = database(app);
    if (!db) return fail(Error::CongressUnavailable);
    if (readOnly(*db)) return fail(Error::ReadOnly);
    TRY(db->setTracked(politicianId, congress::Tracking::untrack));
    // The feed, the markers and the sidebar read the store again.
    ++app.congress.storeRevision;
    return {};
}

} // namespace app::congress_view
