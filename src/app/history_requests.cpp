#include "app/history_requests.hpp"

#include "app/app.hpp"
#include "app/chart_pane.hpp"
#include "platform/kesto.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace app::history_requests {
namespace {

using history::history_store::Connectivity;
using history::history_store::Network;
using history::venue_candles::Outgoing;

Network networkOf(const App& app) {
    return app.view.market_data_network == DataNetwork::testnet ? Network::testnet : Network::live;
}

void send(const Outgoing& outgoing) {
    kesto_crypto_request(cryptoVenue, outgoing.network == Network::live ? 1 : 0, infoPath,
                         outgoing.body.c_str(), "{}", outgoing.token);
}

constexpr mode_t ownerOnlyMode = 0600;

// The database and its journal files hold only what the owner may read: SQLite gives the journal
// files the database's mode, so the database is made (or narrowed to) owner-only before it opens.
base::Result<void> makeOwnerOnly(const std::string& path, bool create) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, ownerOnlyMode);
    if (fd < 0) {
        if (!create && errno == ENOENT) return {};
        return base::fail(base::Error::SqliteOpen);
    }
    struct stat status{};
    const bool narrowed = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                          ((status.st_mode & 0777) == ownerOnlyMode || ::fchmod(fd, ownerOnlyMode) == 0);
    ::close(fd);
    if (!narrowed) return base::fail(base::Error::SqliteOpen);
    return {};
}

} // namespace

base::Result<void> open(App& app) {
    const char* path = kesto_data_path(databaseFile);
    if (!path) return base::fail(base::Error::DataDirectoryUnavailable);
    const std::string database{path};
    TRY(makeOwnerOnly(database, true));
    for (const char* suffix : {"-wal", "-shm"}) TRY(makeOwnerOnly(database + suffix, false));
    const Connectivity connectivity = app.globals.offline ? Connectivity::offline : Connectivity::online;
    State& history = app.history;
    history.store = TRY(history::history_store::Store::open(path, connectivity, networkOf(app)));
    history.controller.emplace(connectivity);
    history.store->setReplacedCallback(
        [&app](const history::history_store::Change& change) { historyReplaced(app, change); });
    return {};
}

void pumpHistory(App& app) {
    State& history = app.history;
    if (!history.ready()) return;
    history.controller->pump(*history.store, app.clock.unixSeconds(), send);
}

base::Result<std::optional<Handle>> ensure(App& app, std::size_t security, std::size_t rangeIndex,
                                           Timeframe timeframe) {
    State& history = app.history;
    if (!history.ready()) return std::optional<Handle>{};
    const Handle handle = TRY(history.controller->ensure(*history.store, app.registry, security, rangeIndex,
                                                         timeframe, app.clock.unixSeconds()));
    return std::optional<Handle>{handle};
}

base::Result<void> refresh(App& app, Handle handle) {
    State& history = app.history;
    if (!history.ready()) return {};
    return history.controller->refresh(*history.store, app.registry, handle, app.clock.unixSeconds());
}

bool requestOlderFor(App&, std::uint64_t) { return false; }

void historyReplaced(App& app, const history::history_store::Change& change) {
    chart_pane::seriesChanged(app, change);
}

} // namespace app::history_requests
