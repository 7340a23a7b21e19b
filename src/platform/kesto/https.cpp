#include "platform/kesto/https.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/native.hpp"

#include <QNetworkRequest>

namespace kesto::https {

namespace {

constexpr auto userAgent = "Mozilla/5.0 qiv/1.0";

network::LazyTransport transport{CancelAll};

void deliver(std::uint64_t token, const network::Answer& answer) {
    if (nativeShuttingDown) return;
    qiv_received(token, answer.status, network::BodyPointer(answer.body),
                 static_cast<std::uint64_t>(answer.body.size()));
}

} // namespace

std::optional<QUrl> RequestUrl(const char* text) {
    QUrl url{QString::fromUtf8(text == nullptr ? "" : text), QUrl::StrictMode};
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty())
        return {};
    return url;
}

void Get(const QUrl& url, const network::Limits& limits, network::Done done) {
    network::Transport& shared = transport.get();
    QNetworkRequest request{url};
    network::Prepare(request, limits);
    // Qt refuses a redirect from https to http under this policy.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray{userAgent});
    network::BoundedReply::Watch(shared.manager.get(request), limits, std::move(done), shared.requests);
}

void CancelAll() { transport.cancelAll(); }

} // namespace kesto::https

using namespace kesto;

extern "C" void kesto_request(const char* url, uint64_t token) {
    if (nativeShuttingDown) return;
    const std::optional<QUrl> target = https::RequestUrl(url);
    if (!target) {
        https::deliver(token, {});
        return;
    }
    https::Get(*target, https::getLimits,
               [token](const network::Answer& answer) { https::deliver(token, answer); });
}
