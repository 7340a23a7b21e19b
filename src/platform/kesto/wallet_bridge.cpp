#include "platform/kesto/wallet_bridge.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/connection_workers.hpp"
#include "platform/kesto/crypto_transport/venue_transport.hpp"
#include "platform/kesto/modules.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/preferences.hpp"
#include "platform/kesto/secret.hpp"
#include "platform/kesto/wallet_bridge_http.hpp"
#include "platform/kesto/wallet_bridge_window.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLibrary>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace kesto::wallet {
namespace {

struct Session {
    std::uint64_t serial = 0; // tells a window's events from those of an earlier session
    int listener = -1;
    std::array<int, 2> stop{-1, -1}; // a byte on stop[1] ends the server thread
    std::string secret;
    std::string origin;
    std::string config;
    std::string page;
    std::string script;
    std::uint64_t generation = 0;
    double expiresAt = 0;
    std::atomic<bool> completed = false;
    void* window = nullptr;

    ~Session() {
        WipeText(secret);
        for (int fd : stop)
            if (fd >= 0) ::close(fd);
    }

    static void WipeText(std::string& text) { WipeMemory(text.data(), text.size()); }
};

// The threads' names in a debugger and in /proc (at most 15 characters).
constexpr const char* serverThreadName = "wallet bridge";
constexpr const char* workerThreadName = "wallet request";

std::shared_ptr<Session> current;

// Ends a session's server thread. The stop wakes every read and write of its workers, so this
// wait is short whatever the page does.
void StopServer(const Session& session, std::thread& thread) {
    const char stopByte = 1;
    [[maybe_unused]] const ssize_t written = ::write(session.stop[1], &stopByte, 1);
    if (thread.joinable()) thread.join();
}

// The current session's server thread, joined when the session ends. A process that ends
// without the terminate sequence (a test) still ends it first.
struct Server {
    std::thread thread;
    ~Server() {
        if (current) StopServer(*current, thread);
    }
} server;
std::uint64_t lastSerial = 0;

double UnixNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool PostToMain(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
    return true;
}

// Runs `task` on the main thread if the session is still the current one then.
void WhileCurrent(const std::weak_ptr<Session>& weak, std::function<void(Session&)> task) {
    PostToMain([weak, task = std::move(task)] {
        const std::shared_ptr<Session> session = weak.lock();
        if (session && session == current) task(*session);
    });
}

void Deliver(std::uint64_t generation, std::string_view json) {
    if (KestoCryptoWalletReceived received = crypto_transport::RegisteredCallbacks().walletReceived)
        received(generation, json.data(), json.size());
}

std::string PageUrl(const Session& session) { return fmt::format("{}/#{}", session.origin, session.secret); }

void SaveProject(const std::string& id) {
    if (preferences::Preferences().set(projectPreference, json::Value{id})) preferences::ScheduleSave();
}

void Serve(const std::shared_ptr<Session>& session, int connection) {
    // The whole exchange has one deadline, and the server's stop ends it at once.
    const Limit limit{.deadline = std::chrono::steady_clock::now() + connectionTimeout,
                      .stop = session->stop[0]};
    const std::optional<Request> request = Read(connection, limit);
    if (!request) return;
    const SessionView view{.origin = session->origin,
                           .secret = session->secret,
                           .config = session->config,
                           .page = session->page,
                           .script = session->script,
                           .completed = session->completed.load(),
                           .expiresAt = session->expiresAt};
    const Answer answer = Route(view, *request, UnixNow());
    if (answer.follow == Follow::deliver) session->completed = true;
    SendAll(connection, Reply(answer), limit);
    const std::weak_ptr<Session> weak = session;
    switch (answer.follow) {
    case Follow::none:
        break;
    case Follow::deliver:
        WhileCurrent(weak, [body = request->body](Session& s) { Deliver(s.generation, body); });
        break;
    case Follow::openBrowser:
        WhileCurrent(weak,
                     [](Session& s) { QDesktopServices::openUrl(QUrl(QString::fromStdString(PageUrl(s)))); });
        break;
    case Follow::saveProject:
        // A valid id is saved even when the session has ended meanwhile: it outlives sessions.
        PostToMain([id = answer.projectId] { SaveProject(id); });
        break;
    }
}

// The server: each connection on a worker of its own, at most maxConnections at once, until a
// byte arrives on the stop pipe, which also wakes every worker; then it waits for them.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the thread owns a share of the session
void RunServer(std::shared_ptr<Session> session) {
    ::pthread_setname_np(::pthread_self(), serverThreadName);
    ConnectionWorkers<maxConnections> workers{workerThreadName};
    std::array<pollfd, 2> waits{pollfd{.fd = session->listener, .events = POLLIN, .revents = 0},
                                pollfd{.fd = session->stop[0], .events = POLLIN, .revents = 0}};
    while (true) {
        if (::poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (waits[1].revents != 0) break;
        if ((waits[0].revents & POLLIN) == 0) continue;
        const int connection = ::accept4(session->listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        if (!workers.start([&session, connection](std::size_t) {
                Serve(session, connection);
                ::close(connection);
            }))
            ::close(connection);
    }
    workers.join();
    ::close(session->listener);
    session->listener = -1;
}

// A listening IPv4 socket on 127.0.0.1 at an ephemeral port, and that port.
std::optional<std::pair<int, int>> Listen() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, listenBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return std::pair{fd, static_cast<int>(ntohs(address.sin_port))};
}

std::optional<std::string> NewSecret() {
    std::array<std::uint8_t, secretBytes> bytes{};
    if (kesto_crypto_random(bytes.data(), bytes.size()) != 1) return std::nullopt;
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) hex += fmt::format("{:02x}", byte);
    WipeMemory(bytes.data(), bytes.size());
    return hex;
}

// The request with "project_id" and "expires_at" set, or none when it is not a JSON object.
std::optional<std::string> Config(std::string_view request, double expiresAt) {
    auto parsed = json::parse(request);
    json::Object* object = parsed ? parsed->asObject() : nullptr;
    if (!object) return std::nullopt;
    const std::string project = ProjectId(std::getenv("QIV_REOWN_PROJECT_ID"));
    std::erase_if(object->members(), [](const json::Member& member) {
        return member.key == "project_id" || member.key == "expires_at";
    });
    object->add("project_id", json::Value{project});
    object->add("expires_at", json::Value{expiresAt});
    return json::write(*parsed);
}

std::optional<std::string> Bounded(const char* text, std::size_t bound) {
    if (!text) return std::nullopt;
    const std::size_t length = ::strnlen(text, bound + 1);
    if (length > bound) return std::nullopt;
    return std::string{text, length};
}

struct WindowModule {
    QivWalletWindowOpen open = nullptr;
    QivWalletWindowClose close = nullptr;
};

// The web engine module, loaded on first need from ../lib beside the program's folder.
const WindowModule* LoadWindowModule() {
    static std::optional<WindowModule> module = []() -> std::optional<WindowModule> {
        static QLibrary library(ModulePath(windowModuleName));
        if (!library.load()) return std::nullopt;
        WindowModule found{.open = reinterpret_cast<QivWalletWindowOpen>(library.resolve(windowOpenSymbol)),
                           .close =
                               reinterpret_cast<QivWalletWindowClose>(library.resolve(windowCloseSymbol))};
        if (!found.open || !found.close) return std::nullopt;
        return found;
    }();
    return module ? &*module : nullptr;
}

// A session still open at quit ends with the core, so that its threads never outlive the
// application.
[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.terminated = Disconnect});
    return true;
}();

std::uint64_t SerialOf(void* context) { return reinterpret_cast<std::uintptr_t>(context); }

void WindowClosing(void* context) {
    if (!current || current->serial != SerialOf(context)) return;
    const bool completed = current->completed;
    const std::uint64_t generation = current->generation;
    Disconnect();
    if (!completed) Deliver(generation, canceledReply);
}

void WindowOpenLink(void* context, const char* url) {
    if (!current || current->serial != SerialOf(context) || !url) return;
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(url)));
}

} // namespace

std::string ProjectId(const char* environmentValue) {
    if (environmentValue)
        return ProjectValid(environmentValue) ? std::string{environmentValue} : std::string{};
    if (const auto saved = preferences::Preferences().string(projectPreference))
        return ProjectValid(*saved) ? std::string{*saved} : std::string{};
    return {};
}

bool Connect(const char* request, const char* page, const char* script, std::uint64_t generation,
             Window window) {
    Disconnect();
    EnsureApplication();
    const auto requestText = Bounded(request, maxRequestBytes);
    auto pageText = Bounded(page, maxPageBytes);
    auto scriptText = Bounded(script, maxScriptBytes);
    if (!requestText || !pageText || !scriptText) return false;
    const double expiresAt = UnixNow() + std::chrono::duration<double>(sessionLifetime).count();
    auto config = Config(*requestText, expiresAt);
    if (!config) return false;

    const WindowModule* module = nullptr;
    if (window == Window::open) {
        module = LoadWindowModule();
        if (!module) return false;
    }
    const auto listening = Listen();
    if (!listening) return false;
    auto session = std::make_shared<Session>();
    session->listener = listening->first;
    auto secret = NewSecret();
    if (!secret || ::pipe2(session->stop.data(), O_CLOEXEC) != 0) {
        ::close(session->listener);
        return false;
    }
    session->serial = ++lastSerial;
    session->secret = std::move(*secret);
    session->origin = fmt::format("http://127.0.0.1:{}", listening->second);
    session->config = std::move(*config);
    session->page = std::move(*pageText);
    session->script = std::move(*scriptText);
    session->generation = generation;
    session->expiresAt = expiresAt;
    try {
        server.thread = std::thread(RunServer, session);
    } catch (const std::system_error&) {
        ::close(session->listener);
        return false;
    }
    current = session;

    const std::weak_ptr<Session> weak = session;
    QTimer::singleShot(sessionLifetime, QCoreApplication::instance(), [weak] {
        if (const auto live = weak.lock(); live && live == current) Disconnect();
    });

    if (module) {
        const QivWalletWindowEvents events{
            .context = reinterpret_cast<void*>(static_cast<std::uintptr_t>(session->serial)),
            .closing = WindowClosing,
            .openLink = WindowOpenLink};
        session->window = module->open(PageUrl(*session).c_str(), listening->second, &events);
        if (!session->window) {
            Disconnect();
            return false;
        }
    }
    return true;
}

void Disconnect() {
    const std::shared_ptr<Session> session = std::move(current);
    current.reset();
    if (!session) return;
    StopServer(*session, server.thread);
    if (session->window) {
        if (const WindowModule* module = LoadWindowModule()) module->close(session->window);
        session->window = nullptr;
    }
}

std::optional<int> CurrentPort() {
    if (!current) return std::nullopt;
    return std::atoi(current->origin.c_str() + std::string_view{"http://127.0.0.1:"}.size());
}

std::optional<std::string> CurrentPageUrl() {
    if (!current) return std::nullopt;
    return PageUrl(*current);
}

bool CurrentHasWindow() { return current && current->window; }

void CloseCurrentWindow() {
    if (current) WindowClosing(reinterpret_cast<void*>(static_cast<std::uintptr_t>(current->serial)));
}

} // namespace kesto::wallet

extern "C" int32_t kesto_crypto_connect(const char* request, const char* page, const char* script,
                                        uint64_t generation) {
    return kesto::wallet::Connect(request, page, script, generation, kesto::wallet::Window::open) ? 1 : 0;
}

extern "C" void kesto_crypto_disconnect(void) { kesto::wallet::Disconnect(); }
