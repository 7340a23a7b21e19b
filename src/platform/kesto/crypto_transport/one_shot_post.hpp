// A POST written by hand on a TLS connection of its own, for requests that must reach a server at
// most once. Qt's network access writes a request again when its connection drops before the
// answer; here the request is written once, and whatever happens after that is answered as a
// failure, never retried.
#pragma once

#include "platform/kesto/network.hpp"
#include "platform/kesto/network_response.hpp"

#include <QByteArray>
#include <QObject>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <utility>
#include <vector>

namespace kesto::crypto_transport {

struct OneShotRequest {
    // An https URL; its path and query are the request target.
    QUrl url;
    QByteArray body;
    // Sent as given, after Host; Content-Length and "Connection: close" are added.
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

class OneShotPost final : public network::Pending {
public:
    // Connects through the proxy of ProxyFor, verifies the peer with TlsConfiguration, writes the
    // request once and reads one HTTP/1.1 response. `done` runs once on the main thread with the
    // status and body, or status 0 and no body when the connection, TLS, a bound or a deadline
    // failed; unless it is cancelled first. `owner` holds the request until it ends.
    static void Send(const OneShotRequest& request, const network::Limits& limits, network::Done done,
                     QObject& owner);
    void cancel() override;

    // The bytes written on the connection: request line, headers and body.
    static QByteArray Encode(const OneShotRequest& request);

private:
    OneShotPost(const OneShotRequest& request, const network::Limits& limits, network::Done done,
                QObject& owner);

    void writeOnce();
    void read();
    void socketFailed(QAbstractSocket::SocketError error);
    void peerClosed();
    void answer(network::Answer answer);
    // Stops the timers, drops the connection unheard and deletes the request later; once only.
    void end();

    QSslSocket socket_;
    QByteArray request_;
    network::ResponseReader reader_;
    network::Done done_;
    QTimer idle_;
    QTimer deadline_;
    std::chrono::milliseconds idleTime_;
    bool written_ = false;
    bool ended_ = false;
};

} // namespace kesto::crypto_transport
