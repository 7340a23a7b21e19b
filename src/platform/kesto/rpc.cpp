#include "platform/kesto/rpc.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/connection_workers.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/rpc_exchange.hpp"

#include <QCoreApplication>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kesto {

bool rpcQuitRequested = false;

namespace {

constexpr std::string_view runtimeFolder = "qiv-dral-kesto";
constexpr std::string_view socketName = "rpc.sock";
constexpr std::string_view lockName = "rpc.lock";
constexpr std::string_view fallbackTemporaryDirectory = "/tmp";
// Socket paths must be shorter than this (the smallest socket address path field supported).
constexpr std::size_t maxSocketPathBytes = 104;
constexpr int listenBacklog = 8;
constexpr int maxConnections = 4;
constexpr mode_t ownerOnlyDirectory = 0700;
constexpr mode_t ownerOnlyFile = 0600;
constexpr mode_t groupOrOtherBits = 077;
constexpr int noConnection = -1;
// The threads' names in a debugger and in /proc (at most 15 characters).
constexpr const char* acceptorThreadName = "agent listener";
constexpr const char* workerThreadName = "agent request";

// One request on its way to the core and back, shared by its worker and the main thread.
class Exchange {
public:
    enum class Outcome { waiting, answered, dropped };

    explicit Exchange(std::string line) : request(std::move(line)) {}

    const std::string request;

    // The first outcome holds: a request dropped at stop while the core still served it keeps
    // its worker free to end.
    void finish(Outcome outcome, std::string text = {}, bool quitAfter = false) {
        {
            const std::lock_guard lock(mutex_);
            if (outcome_ != Outcome::waiting) return;
            outcome_ = outcome;
            reply_ = std::move(text);
            quit_ = quitAfter;
        }
        settled_.notify_one();
    }

    // Blocks the worker until the main thread answered or dropped the request.
    Outcome wait() {
        std::unique_lock lock(mutex_);
        settled_.wait(lock, [this] { return outcome_ != Outcome::waiting; });
        return outcome_;
    }

    // Valid once wait returned answered.
    const std::string& reply() const { return reply_; }
    bool quitAfter() const { return quit_; }

private:
    std::mutex mutex_;
    std::condition_variable settled_;
    Outcome outcome_ = Outcome::waiting;
    std::string reply_;
    bool quit_ = false;
};

// What one listener's workers share with the main thread. The workers hold it too, so it
// outlives a listener that stopped while they ran.
struct Hub {
    std::mutex mutex;
    std::deque<std::shared_ptr<Exchange>> queue;
    // Main thread only: the request the core is serving, dropped too by a stop that comes from
    // inside it (a quit in a nested event loop).
    std::shared_ptr<Exchange> serving;
    bool stopped = false;
    // Guarded by the mutex: each worker's connection while it serves one. A worker
    // takes its own out before closing it, so that the stop never shuts down a number reused
    // meanwhile.
    std::array<int, maxConnections> connections;
    // Started by the acceptor; once the acceptor has ended, joined by the stop.
    ConnectionWorkers<maxConnections> workers{workerThreadName};

    Hub() { connections.fill(noConnection); }

    // Wakes every worker: a read or write on a shut-down connection fails at once, and every
    // request not answered yet is dropped. Then waits for each to end.
    void end() {
        std::deque<std::shared_ptr<Exchange>> waiting;
        {
            const std::lock_guard lock(mutex);
            stopped = true;
            waiting.swap(queue);
            for (const int connection : connections)
                if (connection != noConnection) ::shutdown(connection, SHUT_RDWR);
        }
        if (serving) waiting.push_back(std::move(serving));
        for (const std::shared_ptr<Exchange>& exchange : waiting)
            exchange->finish(Exchange::Outcome::dropped);
        workers.join();
    }
};

// Main thread only.
struct Listener {
    std::string path;
    int socket = -1;
    int lock = -1;
    bool ownsPath = false;
    std::shared_ptr<Hub> hub;
    // Accepts on a thread of its own, so that a connection is taken while the main thread draws a
    // frame or reads a burst of stream messages; only the request waits for the main thread.
    std::thread acceptor;
    // Written once to end the acceptor.
    int stop = -1;

    // Ends the acceptor before the socket closes, so that it never polls a number reused meanwhile.
    void stopAccepting() {
        if (acceptor.joinable()) {
            const std::uint64_t once = 1;
            if (::write(stop, &once, sizeof once) == sizeof once)
                acceptor.join();
            else
                acceptor.detach();
        }
        if (stop >= 0) {
            ::close(stop);
            stop = -1;
        }
    }
    // A process that ends without the terminate sequence (a test, a fatal error) still ends the
    // acceptor first, and then the workers.
    ~Listener() {
        stopAccepting();
        if (hub) hub->end();
    }
};
Listener listener;
// qiv_rpc calls on the main thread's stack.
int rpcDepth = 0;

bool PostToMain(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
    return true;
}

// ---- The main thread's side -------------------------------------------------------------------

void Serve(Exchange& exchange) {
    // Once the terminate sequence began the core takes no more requests.
    if (nativeShuttingDown) {
        exchange.finish(Exchange::Outcome::dropped);
        return;
    }
    ++rpcDepth;
    const char* reply = qiv_rpc(exchange.request.data(), exchange.request.size());
    // The core owns the reply only until its next call, so it is copied now.
    std::string text{rpc::ReplyText(reply)};
    --rpcDepth;
    const bool quit = std::exchange(rpcQuitRequested, false);
    exchange.finish(Exchange::Outcome::answered, std::move(text), quit);
}

void Drain(Hub& hub) {
    // A request that runs a nested event loop must not let the next one in underneath it: the
    // outer call picks the queue up again when it returns.
    if (rpcDepth > 0) return;
    for (;;) {
        std::shared_ptr<Exchange> next;
        {
            const std::lock_guard lock(hub.mutex);
            if (hub.queue.empty()) return;
            next = std::move(hub.queue.front());
            hub.queue.pop_front();
        }
        hub.serving = next;
        Serve(*next);
        hub.serving.reset();
    }
}

// ---- The workers' side ------------------------------------------------------------------------

std::shared_ptr<Exchange> Submit(const std::shared_ptr<Hub>& hub, std::string request) {
    auto exchange = std::make_shared<Exchange>(std::move(request));
    {
        const std::lock_guard lock(hub->mutex);
        if (hub->stopped) return nullptr;
        hub->queue.push_back(exchange);
    }
    if (PostToMain([hub] { Drain(*hub); })) return exchange;
    const std::lock_guard lock(hub->mutex);
    std::erase(hub->queue, exchange);
    return nullptr;
}

void Work(std::size_t place, int connection, const std::shared_ptr<Hub>& hub) {
    // From here on the stop can wake this worker; one that came first ends it now.
    {
        const std::lock_guard lock(hub->mutex);
        if (hub->stopped) {
            ::close(connection);
            return;
        }
        hub->connections[place] = connection;
    }
    const rpc::Clock::time_point deadline = rpc::Clock::now() + rpc::exchangeTimeout;
    std::expected<std::string, rpc::ReadFailure> request = rpc::ReadRequestLine(connection, deadline);
    if (!request) {
        rpc::SendReplyLine(connection, rpc::FailureReply(request.error()));
    } else if (const std::shared_ptr<Exchange> exchange = Submit(hub, std::move(*request))) {
        if (exchange->wait() == Exchange::Outcome::answered) {
            const bool sent = rpc::SendReplyLine(connection, exchange->reply());
            if (sent && exchange->quitAfter()) PostToMain([] { Quit(); });
        }
    }
    {
        const std::lock_guard lock(hub->mutex);
        hub->connections[place] = noConnection;
    }
    ::close(connection);
}

// The kernel's record of who connected: only this user's own processes may talk to the core.
bool PeerIsOwner(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

void AcceptConnections(int socket, const std::shared_ptr<Hub>& hub) {
    for (;;) {
        const int connection = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR) continue;
            return; // EAGAIN included: poll wakes the acceptor when more are waiting
        }
        // A peer of another user, or one beyond the connections served at once, is closed unanswered.
        // The worker stores its own copy of the hub, which Work's reference names.
        if (!PeerIsOwner(connection) ||
            !hub->workers.start([connection, hub](std::size_t place) { Work(place, connection, hub); }))
            ::close(connection);
    }
}

// The acceptor's loop: until `stop` is written, takes every connection waiting on `socket`.
void Accept(int socket, int stop, const std::shared_ptr<Hub>& hub) {
    ::pthread_setname_np(::pthread_self(), acceptorThreadName);
    for (;;) {
        std::array<pollfd, 2> ready{
            {{.fd = socket, .events = POLLIN, .revents = 0}, {.fd = stop, .events = POLLIN, .revents = 0}}};
        if (::poll(ready.data(), ready.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (ready[1].revents != 0) return;
        if (ready[0].revents != 0) AcceptConnections(socket, hub);
    }
}

// ---- Start-up ---------------------------------------------------------------------------------

std::string Standardised(std::string_view path) {
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

bool Absolute(const char* path) { return path && path[0] == '/'; }

void Unavailable(const char* why) { std::fprintf(stderr, "qiv rpc unavailable: %s\n", why); }

// The listener starts with the main window and stops once the core has shut down.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.launched = StartRPC, .terminated = StopRPC});
    return true;
}();

// Creates the directory and any missing parents with mode 0700; 0 or the errno of the failure.
int MakeDirectories(const std::string& directory) {
    for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
        const std::string prefix = directory.substr(0, slash);
        if (!prefix.empty() && ::mkdir(prefix.c_str(), ownerOnlyDirectory) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos) return 0;
    }
}

bool OwnedByUser(const struct stat& info) { return info.st_uid == ::geteuid(); }

// Probes a socket file of this user left at the path: removes it when nobody listens on it.
// False (after saying why when it is a live listener) when it must stay.
bool RemoveStaleSocket(const std::string& path, const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool answered =
        probe >= 0 && ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int error = errno;
    if (probe >= 0) ::close(probe);
    if (probe < 0 || answered || (error != ENOENT && error != ECONNREFUSED)) {
        Unavailable("existing listener is active");
        return false;
    }
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

} // namespace

std::string RpcSocketPath(const char* socketVariable, const char* runtimeDirectory,
                          const char* temporaryDirectory) {
    if (Absolute(socketVariable)) return Standardised(socketVariable);
    std::string directory{fallbackTemporaryDirectory};
    if (Absolute(runtimeDirectory)) {
        directory = runtimeDirectory;
    } else if (Absolute(temporaryDirectory)) {
        directory = temporaryDirectory;
    }
    return Standardised(directory + "/" + std::string{runtimeFolder} + "/" + std::string{socketName});
}

void StartRPC() { StartRPCAt(kesto_rpc_path()); }

bool StartRPCAt(const std::string& path) {
    StopRPC();
    const std::string directory = std::filesystem::path(path).parent_path().string();
    if (const int error = MakeDirectories(directory); error != 0) {
        Unavailable(std::strerror(error));
        return false;
    }
    struct stat info{};
    if (::lstat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !OwnedByUser(info) ||
        (info.st_mode & groupOrOtherBits) != 0) {
        Unavailable("runtime directory must be owned by this user with mode 0700");
        return false;
    }

    // One listener per runtime directory, across processes.
    listener.path = path;
    listener.lock = ::open((directory + "/" + std::string{lockName}).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                           ownerOnlyFile);
    if (listener.lock < 0 || ::fstat(listener.lock, &info) != 0 || !S_ISREG(info.st_mode) ||
        !OwnedByUser(info) || ::flock(listener.lock, LOCK_EX | LOCK_NB) != 0) {
        Unavailable("another application instance owns the listener");
        StopRPC();
        return false;
    }
    if (path.size() >= maxSocketPathBytes) {
        Unavailable("socket path too long");
        StopRPC();
        return false;
    }

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            StopRPC();
            return false;
        }
    } else if (!S_ISSOCK(info.st_mode) || !OwnedByUser(info)) {
        Unavailable("refusing to replace foreign file");
        StopRPC();
        return false;
    } else if (!RemoveStaleSocket(path, address)) {
        StopRPC();
        return false;
    }

    if (!QCoreApplication::instance()) {
        StopRPC();
        return false;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0) {
        StopRPC();
        return false;
    }
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        StopRPC();
        return false;
    }
    listener.ownsPath = true;
    if (::chmod(path.c_str(), ownerOnlyFile) != 0 || ::listen(socket, listenBacklog) != 0) {
        ::close(socket);
        StopRPC();
        return false;
    }
    listener.socket = socket;
    listener.hub = std::make_shared<Hub>();
    listener.stop = ::eventfd(0, EFD_CLOEXEC);
    if (listener.stop < 0) {
        StopRPC();
        return false;
    }
    try {
        listener.acceptor = std::thread(Accept, socket, listener.stop, listener.hub);
    } catch (const std::system_error&) {
        StopRPC();
        return false;
    }
    std::fprintf(stderr, "qiv rpc-ready: %s\n", path.c_str());
    return true;
}

void StopRPC() {
    listener.stopAccepting();
    if (listener.socket >= 0) {
        ::close(listener.socket);
        listener.socket = -1;
    }
    if (listener.ownsPath) {
        ::unlink(listener.path.c_str());
        listener.ownsPath = false;
    }
    if (listener.lock >= 0) {
        ::close(listener.lock);
        listener.lock = -1;
    }
    if (const std::shared_ptr<Hub> hub = std::exchange(listener.hub, nullptr)) hub->end();
}

void ServeWaitingRpc() {
    // A request may stop the listener; its hub lives until the queue is drained.
    if (const std::shared_ptr<Hub> hub = listener.hub) Drain(*hub);
}

std::size_t QueuedRpcRequests() {
    if (!listener.hub) return 0;
    const std::lock_guard lock(listener.hub->mutex);
    return listener.hub->queue.size();
}

} // namespace kesto

extern "C" const char* kesto_rpc_path(void) {
    static const std::string path = kesto::RpcSocketPath(
        std::getenv("QIV_KESTO_SOCKET"), std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"));
    return path.c_str();
}
