// What every outside connection of the native layer shares: the proxy from `https_proxy` and
// `no_proxy`, the trusted roots with `SSL_CERT_FILE` added, and the watch over one reply of Qt's
// network access that keeps its body within a bound and its whole run within a deadline.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class QNetworkRequest;

namespace kesto::network {

inline constexpr qint64 mebibyte = 1'048'576;

// The proxy for a connection to `host`: none when `https_proxy` (or `HTTPS_PROXY`) is unset or
// unusable, or when `no_proxy` (or `NO_PROXY`) names the host; read afresh for each connection.
QNetworkProxy ProxyFor(const QString& host);

// The HTTP proxy of an `https_proxy` value such as "http://127.0.0.1:3128" or "proxy:3128";
// none for an empty value, another scheme or a value without a host.
std::optional<QNetworkProxy> ParseProxy(std::string_view value);

// True when the comma-separated `no_proxy` list names the host: "*" names every host, and an
// entry names itself and every name below it ("example.com" and ".example.com" both name
// "api.example.com"). Names compare without regard to case; a port on an entry is ignored.
bool BypassesProxy(std::string_view host, std::string_view noProxy);

// Hands Qt's network access the proxy of ProxyFor for every query.
class ProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

// The TLS settings of every connection: peers are always verified, against the system's roots
// and, when `SSL_CERT_FILE` names a PEM file, its certificates too. Read once, on first use.
const QSslConfiguration& TlsConfiguration();

// What one request came to: the HTTP status and body of a complete response (any status), or
// status 0 and no body when it failed before that.
struct Answer {
    std::int32_t status = 0;
    QByteArray body;
};
using Done = std::function<void(Answer)>;

struct Limits {
    // Longest wait for the next byte, and for the whole request from its start.
    std::chrono::milliseconds idle;
    std::chrono::milliseconds total;
    // Largest body held; a longer one fails while it arrives.
    qint64 maxBody;
};

// Sets what every request of Qt's network access shares: the TLS settings, the idle time-out and
// no cache.
void Prepare(QNetworkRequest& request, const Limits& limits);

// One network access and the requests it has in flight.
struct Transport {
    // Deleting it waits for its network thread to finish.
    QNetworkAccessManager manager;
    // Holds the requests in flight as its children; declared last, so that they go first.
    QObject requests;
};

// A transport made on first use, once the application exists, with the proxy of ProxyFor and
// replies its watches delete. Quitting cancels its requests as it begins and again when it ends;
// once the event loop has returned the transport is deleted, which stops its network thread
// before the process's exit handlers run.
class LazyTransport {
public:
    // `cancelAll` is the owner's CancelAll: the quit sequence takes a plain function.
    explicit constexpr LazyTransport(void (*cancelAll)()) : cancelAtQuit_(cancelAll) {}

    Transport& get();
    // Cancels every request in flight; nothing before the first request.
    void cancelAll();

private:
    // Deletes every transport made, with the requests it still holds, unanswered.
    static void releaseAll();

    void (*cancelAtQuit_)();
    Transport* made_ = nullptr;
};

// A request in flight that the quit sequence can cancel. Its owner holds it as a child until it
// ends; cancelling aborts it without answering.
class Pending : public QObject {
public:
    explicit Pending(QObject& owner) : QObject(&owner) {}
    virtual void cancel() = 0;
};

// Cancels every request `owner` holds.
void CancelAll(QObject& owner);

// The pointer handed to the core with a body: never null, even for an empty body.
inline const char* BodyPointer(const QByteArray& body) { return body.isEmpty() ? "" : body.constData(); }

// Watches one reply and answers once. The body is read as it arrives and the reply is aborted as
// soon as it holds more than the bound; a reply that outlives its deadline is aborted too. The
// watch owns the reply and deletes itself after answering or being cancelled.
class BoundedReply final : public Pending {
public:
    // Starts watching; `owner` holds the watch until it ends.
    static void Watch(QNetworkReply* reply, const Limits& limits, Done done, QObject& owner);
    void cancel() override;

private:
    BoundedReply(QNetworkReply* reply, const Limits& limits, Done done, QObject& owner);

    void take();
    void checkDeclaredLength();
    void complete();
    void fail();
    void answer(Answer answer);

    QNetworkReply* reply_;
    qint64 maxBody_;
    Done done_;
    QByteArray body_;
    QTimer deadline_;
    bool ended_ = false;
};

} // namespace kesto::network
