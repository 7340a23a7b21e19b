#include "platform/congress_transport/fetcher.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/congress_transport/pdf_text.hpp"
#include "platform/kesto/modules.hpp"
#include "platform/kesto/native.hpp"
#include "platform/kesto/network.hpp"

#include <QCoreApplication>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <algorithm>
#include <utility>

namespace kesto::congress_transport {

namespace {

// Names the program and its version; it gives no contact address of its own.
constexpr const char* userAgent = "qiv/" QIV_VERSION_TEXT " (STOCK Act disclosure reader)";
constexpr const char* formContentType = "application/x-www-form-urlencoded";
// What Qt may read ahead of the fetcher, which takes it at once.
constexpr qint64 readAhead = network::mebibyte;

constexpr int firstSuccess = 200;
constexpr int lastSuccess = 299;
constexpr int redirectStatuses[] = {301, 302, 303, 307, 308};

bool stoppedForGood = false;
// Made by the first accepted request; deleted once the event loop has returned, after its PDF
// workers.
KestoCongressTransport* fetcher = nullptr;

bool isRedirect(int status) {
    return std::ranges::find(redirectStatuses, status) != std::end(redirectStatuses);
}

// Qt reports HTTP error statuses as errors of their own; these still mean a whole response.
bool arrivedWhole(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::NoError || error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// The kind of an answer that carries bytes as they are: a body, or for a PDF request a failure.
ReplyKind bytesKind(bool pdf) { return pdf ? ReplyKind::failure : ReplyKind::body; }

QByteArray bytesOf(std::string_view text) { return {text.data(), static_cast<qsizetype>(text.size())}; }

void requireMainThread() {
    EnsureApplication();
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        qFatal("Congress transport requires the main thread");
}

void stopAtQuit() { kesto_congress_stop(); }

void endAtQuit() { delete std::exchange(fetcher, nullptr); }

[[maybe_unused]] const bool hooksRegistered = [] {
    RegisterLifecycleHooks({.terminated = stopAtQuit, .ended = endAtQuit});
    return true;
}();

} // namespace

KestoCongressTransport::KestoCongressTransport() : pdfReaderPath_(ModulePath(pdfReaderModuleName)) {
    manager_.setProxyFactory(new network::ProxyFactory);
    manager_.setAutoDeleteReplies(false);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { fail(std::nullopt); });
}

void KestoCongressTransport::start(const Request& request, std::uint64_t token) {
    if (stopped_) return;
    dropReply();
    ++generation_;
    token_ = token;
    status_ = 0;
    pdf_ = request.pdf;
    data_.clear();
    failure_.reset();
    referer_ = request.referer;
    initial_ = {request.method, request.url, request.body, request.csrfToken};
    current_ = initial_;
    redirects_ = 0;
    deadline_.start(requestTimeout);
    send(current_);
}

void KestoCongressTransport::send(const Hop& hop) {
    QNetworkRequest request{hop.url};
    network::Prepare(request, {.idle = idleTimeout, .total = requestTimeout, .maxBody = maxBodyBytes});
    // Redirects are followed here, so that each one is checked against the allowed hosts.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray{userAgent});
    if (!referer_.isEmpty()) request.setRawHeader("Referer", referer_);
    QNetworkReply* reply = nullptr;
    if (hop.method == Method::post) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray{formContentType});
        if (hop.csrfToken) request.setRawHeader("X-CSRFToken", bytesOf(*hop.csrfToken));
        reply = manager_.post(request, hop.body);
    } else {
        reply = manager_.get(request);
    }
    reply_ = reply;
    reply->setReadBufferSize(readAhead);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { checkResponse(reply); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { take(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void KestoCongressTransport::checkResponse(QNetworkReply* reply) {
    if (reply != reply_) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    status_ = status.isValid() ? status.toInt() : 0;
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!CongressURLAllowed(reply->url()) || (declared.isValid() && declared.toLongLong() > maxBodyBytes))
        fail(declaredTooLargeText);
}

bool KestoCongressTransport::take(QNetworkReply* reply) {
    if (reply != reply_) return false;
    const QByteArray chunk = reply->readAll();
    if (data_.size() + chunk.size() > maxBodyBytes) {
        fail(receivedTooLargeText);
        return false;
    }
    data_ += chunk;
    return true;
}

void KestoCongressTransport::finished(QNetworkReply* reply) {
    if (reply != reply_ || !take(reply)) return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !arrivedWhole(reply->error())) {
        fail(std::nullopt);
        return;
    }
    status_ = status.toInt();
    const QByteArray location = reply->rawHeader("Location");
    if (isRedirect(status_) && !location.isEmpty()) {
        if (++redirects_ > maxRedirects) {
            fail(std::nullopt);
            return;
        }
        const Redirect redirect = FollowRedirect(initial_, current_, status_, QUrl::fromEncoded(location));
        if (!redirect.next) {
            fail(redirect.refusal);
            return;
        }
        dropReply();
        current_ = *redirect.next;
        data_.clear();
        status_ = 0;
        send(current_);
        return;
    }
    dropReply();
    deadline_.stop();
    if (!pdf_ || status_ < firstSuccess || status_ > lastSuccess) {
        answer(status_, bytesKind(pdf_), std::move(data_));
        return;
    }
    // The worker reads its own copy and loads the PDF reader the first time; the answer comes back
    // to the main thread.
    pdfWorkers_.start([this, generation = generation_, token = token_, status = status_,
                       body = std::move(data_), reader = pdfReaderPath_] {
        Extraction extracted = ExtractHouseText(InstalledPdfReader(reader),
                                                {body.constData(), static_cast<std::size_t>(body.size())});
        QMetaObject::invokeMethod(
            this,
            [this, generation, token, status, kind = extracted.kind, bytes = bytesOf(extracted.bytes)] {
                deliver(generation, token, status, kind, bytes);
            },
            Qt::QueuedConnection);
    });
}

void KestoCongressTransport::fail(std::optional<std::string_view> text) {
    if (text) failure_ = text;
    dropReply();
    deadline_.stop();
    const std::string_view reason = failure_.value_or(networkFailureText);
    answer(0, bytesKind(pdf_), bytesOf(reason));
}

void KestoCongressTransport::dropReply() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (reply == nullptr) return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): taking the body empties the reply buffer
void KestoCongressTransport::answer(std::int32_t status, ReplyKind kind, QByteArray bytes) {
    deliver(generation_, token_, status, kind, bytes);
}

void KestoCongressTransport::deliver(std::uint64_t generation, std::uint64_t token, std::int32_t status,
                                     ReplyKind kind, const QByteArray& bytes) {
    if (stopped_ || stoppedForGood || nativeShuttingDown) return;
    if (generation != generation_ || token != token_) return;
    dropReply();
    data_.clear();
    token_ = 0;
    // The core may start the next request from inside its answer.
    qiv_congress_received(token, status, static_cast<std::int32_t>(kind), network::BodyPointer(bytes),
                          static_cast<std::uint64_t>(bytes.size()));
}

void KestoCongressTransport::cancel() {
    ++generation_;
    dropReply();
    deadline_.stop();
    data_.clear();
    token_ = 0;
}

void KestoCongressTransport::stop() {
    cancel();
    stopped_ = true;
    // A PDF not yet read is never read; the one being read finishes unheard.
    pdfWorkers_.clear();
    // Nothing of the session outlives it: connections and cookies go.
    manager_.clearConnectionCache();
    manager_.setCookieJar(new QNetworkCookieJar(&manager_));
}

} // namespace kesto::congress_transport

using namespace kesto;
using namespace kesto::congress_transport;

extern "C" void kesto_congress_request(const char* method, const char* url, const char* body,
                                       const char* referer, int32_t pdf, uint64_t token) {
    requireMainThread();
    if (stoppedForGood || nativeShuttingDown) return;
    const std::optional<Request> request = CheckRequest(method, url, body, referer, pdf, token);
    if (!request) {
        qiv_congress_received(token, 0, static_cast<std::int32_t>(bytesKind(pdf != 0)),
                              invalidRequestText.data(), invalidRequestText.size());
        return;
    }
    if (fetcher == nullptr) fetcher = new KestoCongressTransport;
    fetcher->start(*request, token);
}

extern "C" void kesto_congress_cancel(void) {
    requireMainThread();
    if (fetcher != nullptr) fetcher->cancel();
}

extern "C" void kesto_congress_stop(void) {
    requireMainThread();
    stoppedForGood = true;
    if (fetcher != nullptr) fetcher->stop();
}
