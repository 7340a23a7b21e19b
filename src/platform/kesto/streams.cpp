#include "platform/kesto/streams.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/native.hpp"
#include "platform/kesto/network.hpp"

#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace kesto::streams {

namespace {

// How long a closed socket may take over its closing handshake before it is cut off.
constexpr auto closingGrace = 5s;

namespace reason {
constexpr std::string_view secureUrlRequired = "A secure WSS or HTTPS stream URL is required";
constexpr std::string_view invalidUrl = "Invalid stream URL";
constexpr std::string_view oversized = "Stream message exceeds 1 MiB";
constexpr std::string_view disconnected = "Stream disconnected";
constexpr std::string_view remoteClosed = "Remote stream closed";
constexpr std::string_view invalidMessage = "Invalid or oversized stream message";
constexpr std::string_view sendFailed = "Stream send failed";
} // namespace reason

// Qt closes a stream itself, with code 1009 and one of these reasons, when a frame or message
// passes the bounds set on the socket. It gives no other sign that the close was its own.
constexpr std::string_view qtSizeRefusals[] = {"Maximum framesize exceeded.", "Received message is too big."};

enum class Event : std::int32_t { opened = 1, message = 2, closed = 3 };

void deliver(std::uint64_t token, Event event, QByteArrayView payload) {
    if (nativeShuttingDown) return;
    qiv_stream_received(token, static_cast<std::int32_t>(event), payload.isEmpty() ? "" : payload.data(),
                        static_cast<std::uint64_t>(payload.size()));
}

QByteArrayView bytes(std::string_view text) { return {text.data(), static_cast<qsizetype>(text.size())}; }

class Stream;

// The open streams by token. A stream is current while it is the entry of its token.
std::map<std::uint64_t, Stream*>& table() {
    static std::map<std::uint64_t, Stream*> streams;
    return streams;
}

// Keeps a socket of a closed stream until its closing handshake ends; nothing of it reaches the core.
// Never destroyed: what still lingers when the process ends goes with it.
QObject& lingering() {
    static QObject* const holder = new QObject;
    return *holder;
}

void linger(QWebSocket* socket, QWebSocketProtocol::CloseCode code) {
    socket->setParent(&lingering());
    if (socket->state() == QAbstractSocket::ConnectedState) {
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(closingGrace, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->close(code);
        return;
    }
    socket->abort();
    socket->deleteLater();
}

class Stream final : public QObject {
public:
    explicit Stream(std::uint64_t token)
        : token_(token), socket_(new QWebSocket(QString{}, QWebSocketProtocol::VersionLatest, this)) {}

    // Called once the stream is in the table, so that even an error raised at once finds it current.
    void open(const QUrl& url) {
        socket_->setProxy(network::ProxyFor(url.host()));
        socket_->setSslConfiguration(network::TlsConfiguration());
        socket_->setMaxAllowedIncomingFrameSize(maxMessageBytes);
        socket_->setMaxAllowedIncomingMessageSize(maxMessageBytes);
        connect(socket_, &QWebSocket::connected, this, &Stream::opened);
        connect(socket_, &QWebSocket::textMessageReceived, this,
                [this](const QString& text) { received(text.toUtf8()); });
        connect(socket_, &QWebSocket::binaryMessageReceived, this, &Stream::received);
        connect(socket_, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                &Stream::failed);
        connect(socket_, &QWebSocket::disconnected, this, &Stream::peerClosed);
        opening_.setSingleShot(true);
        connect(&opening_, &QTimer::timeout, this, [this] { failed(QAbstractSocket::SocketTimeoutError); });
        opening_.start(openingTime);
        socket_->open(url);
    }

    bool current() const {
        const auto found = table().find(token_);
        return found != table().end() && found->second == this;
    }

    // Texts sent before the stream opens wait for it, in order.
    void send(const QString& text) {
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            unsent_.push_back(text);
            return;
        }
        write(text);
    }

    // Takes the stream out of the table and closes its socket with `code`; no event.
    void retire(QWebSocketProtocol::CloseCode code) {
        if (current()) table().erase(token_);
        opening_.stop();
        socket_->disconnect(this);
        linger(socket_, code);
        deleteLater();
    }

    // Ends the stream once: out of the table, its socket closed, and event 3 with the reason.
    void finish(QByteArrayView why) {
        if (nativeShuttingDown || !current()) return;
        const std::uint64_t token = token_;
        const QByteArray reason = why.toByteArray();
        retire(QWebSocketProtocol::CloseCodeGoingAway);
        deliver(token, Event::closed, reason);
    }

private:
    void opened() {
        opening_.stop();
        for (const QString& text : std::exchange(unsent_, {})) write(text);
        if (!current()) return;
        deliver(token_, Event::opened, socket_->subprotocol().toUtf8());
    }

    void received(const QByteArray& message) {
        if (nativeShuttingDown || !current()) return;
        if (static_cast<std::size_t>(message.size()) > maxMessageBytes) {
            finish(bytes(reason::oversized));
            return;
        }
        deliver(token_, Event::message, message);
    }

    void write(const QString& text) {
        const QByteArray encoded = text.toUtf8();
        if (socket_->sendTextMessage(text) == encoded.size()) return;
        QTimer::singleShot(0, this, [this] { finish(bytes(reason::sendFailed)); });
    }

    void failed(QAbstractSocket::SocketError error) {
        finish(fmt::format("{} (QAbstractSocket {})", reason::disconnected, static_cast<int>(error)));
    }

    void peerClosed() {
        const QString why = socket_->closeReason();
        const bool refusedBySize =
            socket_->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData &&
            std::ranges::find(qtSizeRefusals, why.toStdString()) != std::end(qtSizeRefusals);
        if (refusedBySize) {
            finish(bytes(reason::oversized));
        } else if (why.isEmpty()) {
            finish(bytes(reason::remoteClosed));
        } else {
            finish(why.toUtf8());
        }
    }

    std::uint64_t token_;
    QWebSocket* socket_;
    QTimer opening_;
    std::vector<QString> unsent_;
};

Stream* find(std::uint64_t token) {
    const auto found = table().find(token);
    return found == table().end() ? nullptr : found->second;
}

void registerQuitHooks() {
    static const bool registered = [] {
        RegisterLifecycleHooks({.terminating = CloseAll, .terminated = CloseAll});
        return true;
    }();
    (void)registered;
}

// The URL to open, or the reason it cannot be opened.
std::variant<QUrl, std::string_view> streamUrl(const char* text) {
    if (text == nullptr || ::strnlen(text, maxUrlBytes + 1) > maxUrlBytes) return reason::secureUrlRequired;
    QUrl url{QString::fromUtf8(text), QUrl::StrictMode};
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("wss") && scheme != QStringLiteral("https"))) {
        return reason::secureUrlRequired;
    }
    // An https URL opens as wss with the same host, port, path and query.
    url.setScheme(QStringLiteral("wss"));
    if (!url.isValid()) return reason::invalidUrl;
    return url;
}

} // namespace

void CloseAll() {
    while (!table().empty()) table().begin()->second->retire(QWebSocketProtocol::CloseCodeNormal);
}

} // namespace kesto::streams

using namespace kesto;
using namespace kesto::streams;

extern "C" void kesto_stream_open(const char* url, uint64_t token) {
    if (nativeShuttingDown) return;
    // The stream the token had is replaced silently; its late callbacks find it no longer current.
    if (Stream* previous = find(token)) previous->retire(QWebSocketProtocol::CloseCodeNormal);
    const auto target = streamUrl(url);
    if (const auto* why = std::get_if<std::string_view>(&target)) {
        deliver(token, Event::closed, bytes(*why));
        return;
    }
    EnsureApplication();
    registerQuitHooks();
    auto* stream = new Stream(token);
    table()[token] = stream;
    stream->open(std::get<QUrl>(target));
}

extern "C" void kesto_stream_send(uint64_t token, const char* text) {
    Stream* stream = find(token);
    if (nativeShuttingDown || stream == nullptr) return;
    const std::size_t length = text == nullptr ? 0 : ::strnlen(text, maxMessageBytes + 1);
    if (text == nullptr || length > maxMessageBytes || !base::utf8::valid({text, length})) {
        stream->finish(bytes(reason::invalidMessage));
        return;
    }
    stream->send(QString::fromUtf8(text, static_cast<qsizetype>(length)));
}

extern "C" void kesto_stream_close(uint64_t token) {
    if (Stream* stream = find(token)) stream->retire(QWebSocketProtocol::CloseCodeNormal);
}
