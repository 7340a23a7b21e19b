#include "platform/kesto/network.hpp"

#include "base/ascii.hpp"
#include "platform/kesto/native.hpp"

#include <QNetworkRequest>
#include <QSslCertificate>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace kesto::network {

namespace {

// curl's default port for a proxy named without one.
constexpr int defaultProxyPort = 1080;
// What Qt may read ahead of the watch; the watch takes it at once, so this only paces Qt.
constexpr qint64 readAhead = 1 * mebibyte;

std::string_view environment(const char* lower, const char* upper) {
    for (const char* name : {lower, upper}) {
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') return value;
    }
    return {};
}

std::string_view trimmed(std::string_view text) { return base::ascii::trim(text, base::ascii::spaceOrTab); }

// "[::1]:8080" -> "::1", "example.com:443" -> "example.com", ".example.com" -> "example.com".
std::string_view bareName(std::string_view entry) {
    if (entry.starts_with('[')) {
        const auto close = entry.find(']');
        return close == std::string_view::npos ? entry.substr(1) : entry.substr(1, close - 1);
    }
    if (std::ranges::count(entry, ':') == 1) entry = entry.substr(0, entry.find(':'));
    if (entry.starts_with("*.")) entry.remove_prefix(2);
    while (entry.starts_with('.')) entry.remove_prefix(1);
    return entry;
}

// Every LazyTransport that made its transport, in the order they did.
std::vector<LazyTransport*>& madeTransports() {
    static std::vector<LazyTransport*> made;
    return made;
}

// The errors that still mean a whole response: Qt flags HTTP error statuses as errors of their own.
bool ResponseArrivedWhole(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QNetworkProxy> ParseProxy(std::string_view value) {
    value = trimmed(value);
    if (value.empty()) return std::nullopt;
    QString text = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    if (!text.contains(QStringLiteral("://"))) text.prepend(QStringLiteral("http://"));
    const QUrl url{text, QUrl::StrictMode};
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("http") || url.host().isEmpty()) {
        return std::nullopt;
    }
    QNetworkProxy proxy{QNetworkProxy::HttpProxy, url.host(),
                        static_cast<quint16>(url.port(defaultProxyPort))};
    if (!url.userName().isEmpty()) {
        proxy.setUser(url.userName());
        proxy.setPassword(url.password());
    }
    return proxy;
}

bool BypassesProxy(std::string_view host, std::string_view noProxy) {
    const std::string name = base::ascii::lowerCopy(bareName(host));
    while (!noProxy.empty()) {
        const auto comma = noProxy.find(',');
        const std::string_view entry = trimmed(noProxy.substr(0, comma));
        noProxy = comma == std::string_view::npos ? std::string_view{} : noProxy.substr(comma + 1);
        if (entry == "*") return true;
        const std::string suffix = base::ascii::lowerCopy(bareName(entry));
        if (suffix.empty()) continue;
        if (name == suffix) return true;
        if (name.size() > suffix.size() && name.ends_with(suffix) &&
            name[name.size() - suffix.size() - 1] == '.') {
            return true;
        }
    }
    return false;
}

QNetworkProxy ProxyFor(const QString& host) {
    const std::string name = host.toStdString();
    if (BypassesProxy(name, environment("no_proxy", "NO_PROXY"))) return QNetworkProxy::NoProxy;
    return ParseProxy(environment("https_proxy", "HTTPS_PROXY")).value_or(QNetworkProxy::NoProxy);
}

QList<QNetworkProxy> ProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    return {ProxyFor(query.peerHostName())};
}

const QSslConfiguration& TlsConfiguration() {
    static const QSslConfiguration configuration = [] {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::SecureProtocols);
        if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && file[0] != '\0') {
            // Naming roots switches off Qt's loading of the system's roots on demand, so they are
            // named too.
            QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
            roots += QSslCertificate::fromPath(QString::fromLocal8Bit(file), QSsl::Pem);
            tls.setCaCertificates(roots);
        }
        return tls;
    }();
    return configuration;
}

void Prepare(QNetworkRequest& request, const Limits& limits) {
    request.setSslConfiguration(TlsConfiguration());
    request.setTransferTimeout(static_cast<int>(limits.idle.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
}

void BoundedReply::Watch(QNetworkReply* reply, const Limits& limits, Done done, QObject& owner) {
    new BoundedReply(reply, limits, std::move(done), owner);
}

Transport& LazyTransport::get() {
    if (made_ == nullptr) {
        EnsureApplication();
        made_ = new Transport;
        made_->manager.setProxyFactory(new ProxyFactory);
        made_->manager.setAutoDeleteReplies(false);
        RegisterLifecycleHooks({.terminating = cancelAtQuit_, .terminated = cancelAtQuit_});
        [[maybe_unused]] static const bool releasedAtEnd = [] {
            RegisterLifecycleHooks({.ended = releaseAll});
            return true;
        }();
        madeTransports().push_back(this);
    }
    return *made_;
}

void LazyTransport::cancelAll() {
    if (made_ != nullptr) CancelAll(made_->requests);
}

void LazyTransport::releaseAll() {
    for (LazyTransport* transport : std::exchange(madeTransports(), {})) {
        delete transport->made_;
        transport->made_ = nullptr;
    }
}

void CancelAll(QObject& owner) {
    // Cancelled requests delete themselves later, so the list stays whole meanwhile.
    for (QObject* child : owner.children()) {
        if (auto* pending = dynamic_cast<Pending*>(child)) pending->cancel();
    }
}

BoundedReply::BoundedReply(QNetworkReply* reply, const Limits& limits, Done done, QObject& owner)
    : Pending(owner), reply_(reply), maxBody_(limits.maxBody), done_(std::move(done)) {
    reply_->setParent(this);
    reply_->setReadBufferSize(readAhead);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &BoundedReply::checkDeclaredLength);
    connect(reply_, &QNetworkReply::readyRead, this, &BoundedReply::take);
    connect(reply_, &QNetworkReply::finished, this, &BoundedReply::complete);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &BoundedReply::fail);
    deadline_.start(limits.total);
}

void BoundedReply::checkDeclaredLength() {
    const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > maxBody_) fail();
}

void BoundedReply::take() {
    if (ended_ || !reply_->isOpen()) return;
    body_ += reply_->readAll();
    if (body_.size() > maxBody_) fail();
}

void BoundedReply::complete() {
    if (ended_) return;
    take();
    if (ended_) return;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !ResponseArrivedWhole(reply_->error())) {
        answer({});
        return;
    }
    answer({status.toInt(), std::move(body_)});
}

void BoundedReply::fail() {
    if (ended_) return;
    // Aborting finishes the reply at once; it is no longer heard by then.
    reply_->disconnect(this);
    reply_->abort();
    answer({});
}

void BoundedReply::answer(Answer answer) {
    if (ended_) return;
    ended_ = true;
    deadline_.stop();
    reply_->disconnect(this);
    deleteLater();
    // The core may start new requests from inside its answer; this watch is already out of the way.
    Done done = std::move(done_);
    done(std::move(answer));
}

void BoundedReply::cancel() {
    if (ended_) return;
    ended_ = true;
    deadline_.stop();
    reply_->disconnect(this);
    reply_->abort();
    deleteLater();
}

} // namespace kesto::network
