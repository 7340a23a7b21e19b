// The disclosure store as the program holds it: the one database handle, the ingest run that fills
// it (started by commands, the refresh control and the automatic schedule; answered through
// qiv_congress_received), and the alert toasts that new filings of tracked politicians raise.
#pragma once

#include "app/disclosures/markers.hpp"
#include "app/disclosures/panes.hpp"
#include "congress/congress.hpp"
#include "congress/ingest.hpp"

#include "base/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::congress_view {

inline constexpr std::string_view databaseFile = "congress.sqlite3";
inline constexpr std::string_view noSnapshotText =
    "No disclosure snapshot found. Import a real House/Senate database to begin.";

inline constexpr std::string_view legacyFile = "/Library/Application Support/qiv/congress.sqlite3";
// The longest legacy path taken, its terminator counted.
inline constexpr std::size_t maxLegacyPathBytes = 2048;

struct State {
    std::optional<congress::Db> db;
    // Set by a failed open, so readers do not try again each frame; a refresh and a newly shown
    // disclosure pane clear it.
    bool openTried = false;
    // HOME, under which an older install may have kept a store; an empty new store copies it.
    std::optional<std::string> legacyHome;
    // Rises with every handle opened, so a watermark knows which store it belongs to.
    std::uint64_t generation = 0;
    // The pane's message about the store, at most 256 bytes.
    std::string message;

    congress::ingest::Controller disclosures;
    bool initialised = false;
    // At most 255 bytes; shown by the pane and the agent snapshot.
    std::string statusLine;

    // New disclosures were stored: chart markers and the sidebar's tracked rows reload.
    std::uint64_t storeRevision = 0;
    // The congress panes' own states.
    congress_ui::State views;
    congress_markers::Cache markers;
    // The sidebar's tracked politicians, read again when the store changed.
    congress::Rows<congress::PoliticianSummary> tracked;
    std::optional<std::uint64_t> trackedRevision;
};

// Opens the database, reads its counts and, when it is empty, copies an older install's store into
// it. A failure sets the message and leaves it closed; until `close` or `retryOpen`, later calls
// do not try again.
congress::Db* init(App& app);
// Lets the next `init` try again after a failed open.
void retryOpen(App& app);
// Tears the disclosure panes' rows down and closes the connection; the next `init` opens it again.
void close(App& app);
// The open database, without trying to open it.
congress::Db* database(App& app);
bool readOnly(congress::Db& db);

// Starts a run with an optional chamber word and limit (see congress::ingest::Controller::start).
base::Result<void> startDisclosures(App& app, std::string_view arguments);
// Sends the next request when due and rebuilds the status line.
void pumpDisclosures(App& app);
// Stops the run; the schedule counts this as an attempt.
void cancelDisclosures(App& app);
// The Senate terms: accept continues, decline ends the run with the House alone.
base::Result<void> answerTerms(App& app, bool accept);
// `actions::Chrome::disclosureRefresh`, the refresh button of the header and of the congress panes:
// stop a running run, else start one.
base::Result<void> toggleRefresh(App& app);

// The run controls of `action_range::CongressRefresh` (stop, "Review terms", "Accept & continue"
// and "House only"), each followed by a pump.
base::Result<void> runControl(App& app, std::int32_t action);

// One answer of the disclosure fetcher; `kind` as qiv_congress_received gives it.
void received(App& app, std::uint64_t token, std::int32_t status, std::int32_t kind, std::string_view bytes);

// The tick's share: the automatic refresh when due, then a pump.
void tick(App& app);
void shutdown(App& app);

// The tracked politicians, most recently read; empty while the store is closed.
const congress::Rows<congress::PoliticianSummary>& trackedPoliticians(App& app);
// The sidebar's "Stop Tracking": `ReadOnly` for a read-only store.
base::Result<void> stopTracking(App& app, std::int64_t politicianId);

} // namespace app::congress_view
