#include "platform/kesto/crypto_transport/venue_transport.hpp"

#include "platform/kesto/crypto_keys.hpp"
#include "platform/kesto/crypto_keys_keychain.hpp"
#include "platform/kesto/crypto_transport/one_shot_post.hpp"
#include "platform/kesto/native.hpp"

#include <QNetworkRequest>

#include <mutex>

namespace kesto::crypto_transport {

namespace {

constexpr auto userAgent = "qiv/0.1.0";
constexpr auto jsonType = "application/json";

Callbacks callbacks;

network::LazyTransport transport{CancelAll};

QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

void sendShared(const VenueRequest& request, const network::Limits& limits, network::Done done) {
    network::Transport& shared = transport.get();
    QNetworkRequest post{QUrl{QString::fromStdString(request.url)}};
    network::Prepare(post, limits);
    // A redirect reaches the core as the redirect response itself.
    post.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    post.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    post.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    post.setRawHeader("User-Agent", userAgent);
    post.setRawHeader("Content-Type", jsonType);
    for (const auto& [name, value] : request.headers) post.setRawHeader(bytes(name), bytes(value));
    network::BoundedReply::Watch(shared.manager.post(post, bytes(request.body)), limits, std::move(done),
                                 shared.requests);
}

void sendOnce(const VenueRequest& request, const network::Limits& limits, network::Done done) {
    OneShotRequest post{
        .url = QUrl{QString::fromStdString(request.url)}, .body = bytes(request.body), .headers = {}};
    post.headers.emplace_back("User-Agent", userAgent);
    post.headers.emplace_back("Content-Type", jsonType);
    for (const auto& [name, value] : request.headers) post.headers.emplace_back(bytes(name), bytes(value));
    OneShotPost::Send(post, limits, std::move(done), transport.get().requests);
}

void answer(std::uint64_t token, std::int32_t status, QByteArrayView body) {
    if (nativeShuttingDown || callbacks.received == nullptr) return;
    callbacks.received(token, status, body.isEmpty() ? "" : body.data(),
                       static_cast<std::uint64_t>(body.size()));
}

} // namespace

const Callbacks& RegisteredCallbacks() { return callbacks; }

void Send(const VenueRequest& request, const network::Limits& limits, network::Done done) {
    if (request.sending == Sending::once) {
        sendOnce(request, limits, std::move(done));
    } else {
        sendShared(request, limits, std::move(done));
    }
}

void CancelAll() { transport.cancelAll(); }

} // namespace kesto::crypto_transport

using namespace kesto;
using namespace kesto::crypto_transport;

extern "C" void kesto_crypto_init(KestoCryptoReceived received, KestoCryptoWalletReceived walletReceived,
                                  KestoCryptoAddress address) {
    callbacks = {.received = received, .walletReceived = walletReceived, .address = address};
    // New trading keys are named by the core's address function.
    crypto_keys::SetAddressCallback(address);
    // Crypto start asks the key store for the agent key; the connection to it, and a search of
    // every key, are made meanwhile.
    static std::once_flag connecting;
    std::call_once(connecting, [] {
        keychain::StartConnecting(keychain::secretLibrary,
                                  crypto_keys::ServiceName(crypto_keys::ProcessSuite()));
        // What that search found answers start-up alone; later look-ups ask anew.
        RegisterLifecycleHooks({.launched = keychain::EndLookAhead});
    });
}

extern "C" void kesto_crypto_request(int32_t venue, int32_t network, const char* path, const char* body,
                                     const char* headers, uint64_t token) {
    if (callbacks.received == nullptr || nativeShuttingDown) return;
    const auto request = CheckRequest(venue, network, path, body, headers);
    if (!request) {
        const std::string_view text = RefusalText(request.error());
        answer(token, 0, QByteArrayView{text.data(), static_cast<qsizetype>(text.size())});
        return;
    }
    Send(*request, venueLimits,
         [token](const network::Answer& reply) { answer(token, reply.status, reply.body); });
}
