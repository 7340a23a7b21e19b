#include "platform/kesto/crypto_transport/one_shot_post.hpp"

namespace kesto::crypto_transport {

namespace {

constexpr int httpsPort = 443;

} // namespace

QByteArray OneShotPost::Encode(const OneShotRequest& request) {
    const QUrl& url = request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray host = url.host(QUrl::FullyEncoded).toUtf8();
    if (url.port(httpsPort) != httpsPort) host += ':' + QByteArray::number(url.port());

    QByteArray bytes = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : request.headers) bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\nConnection: close\r\n\r\n";
    return bytes + request.body;
}

void OneShotPost::Send(const OneShotRequest& request, const network::Limits& limits, network::Done done,
                       QObject& owner) {
    new OneShotPost(request, limits, std::move(done), owner);
}

OneShotPost::OneShotPost(const OneShotRequest& request, const network::Limits& limits, network::Done done,
                         QObject& owner)
    : Pending(owner), request_(Encode(request)), reader_(static_cast<std::size_t>(limits.maxBody)),
      done_(std::move(done)), idleTime_(limits.idle) {
    const QString host = request.url.host();
    socket_.setProxy(network::ProxyFor(host));
    socket_.setSslConfiguration(network::TlsConfiguration());
    connect(&socket_, &QSslSocket::encrypted, this, &OneShotPost::writeOnce);
    connect(&socket_, &QSslSocket::readyRead, this, &OneShotPost::read);
    connect(&socket_, &QSslSocket::errorOccurred, this, &OneShotPost::socketFailed);
    connect(&socket_, &QSslSocket::disconnected, this, &OneShotPost::peerClosed);
    // Any progress either way restarts the idle time.
    const auto active = [this] { idle_.start(idleTime_); };
    connect(&socket_, &QSslSocket::connected, this, active);
    connect(&socket_, &QSslSocket::encryptedBytesWritten, this, active);
    idle_.setSingleShot(true);
    deadline_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { answer({}); });
    connect(&deadline_, &QTimer::timeout, this, [this] { answer({}); });
    idle_.start(idleTime_);
    deadline_.start(limits.total);
    socket_.connectToHostEncrypted(host, static_cast<quint16>(request.url.port(httpsPort)));
}

void OneShotPost::writeOnce() {
    // The one write of this request. Nothing below ever connects or writes again.
    if (written_ || ended_) return;
    written_ = true;
    idle_.start(idleTime_);
    socket_.write(request_);
}

void OneShotPost::read() {
    if (ended_) return;
    idle_.start(idleTime_);
    const QByteArray bytes = socket_.readAll();
    switch (reader_.feed({bytes.constData(), static_cast<std::size_t>(bytes.size())})) {
    case network::ResponseReader::State::reading:
        return;
    case network::ResponseReader::State::failed:
        answer({});
        return;
    case network::ResponseReader::State::complete:
        answer({reader_.status(), QByteArray::fromStdString(reader_.body())});
        return;
    }
}

void OneShotPost::socketFailed(QAbstractSocket::SocketError error) {
    // The server ending the connection may end a body that runs to the close.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        peerClosed();
        return;
    }
    answer({});
}

void OneShotPost::peerClosed() {
    if (ended_) return;
    read();
    if (ended_) return;
    if (reader_.closed() == network::ResponseReader::State::complete) {
        answer({reader_.status(), QByteArray::fromStdString(reader_.body())});
        return;
    }
    answer({});
}

void OneShotPost::answer(network::Answer answer) {
    if (ended_) return;
    end();
    // The core may send again from inside its answer; this request is already out of the way.
    network::Done done = std::move(done_);
    done(std::move(answer));
}

void OneShotPost::cancel() {
    if (!ended_) end();
}

void OneShotPost::end() {
    ended_ = true;
    idle_.stop();
    deadline_.stop();
    socket_.disconnect(this);
    socket_.abort();
    deleteLater();
}

} // namespace kesto::crypto_transport
