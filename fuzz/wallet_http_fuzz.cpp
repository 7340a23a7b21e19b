// Wallet server requests: bytes arrive in pieces as a connection delivers them. A request is
// complete within its head and body bounds or dropped; a parsed one holds exactly the declared
// body and lower-cased, trimmed headers; and the reply to it is one well-formed head with the
// fixed headers and the body it declares.
#include "check.hpp"
#include "platform/kesto/wallet_bridge_http.hpp"

#include <algorithm>
#include <string>

namespace {

namespace wallet = kesto::wallet;

constexpr std::string_view space = " \t";

void checkRequest(const wallet::Request& request, const wallet::Progress& progress) {
    fuzz::require(request.body.size() == progress.bodyBytes, "a body unlike its declared length");
    for (const auto& [name, value] : request.headers) {
        fuzz::require(std::ranges::none_of(name, [](char c) { return c >= 'A' && c <= 'Z'; }),
                      "a header name not lower-cased");
        fuzz::require(value.empty() || (!space.contains(value.front()) && !space.contains(value.back())),
                      "a header value not trimmed");
    }
}

void checkReply(const wallet::Answer& answer) {
    const std::string reply = wallet::Reply(answer);
    const std::size_t headEnd = reply.find("\r\n\r\n");
    fuzz::require(headEnd != std::string::npos, "a reply without a head");
    fuzz::require(reply.starts_with("HTTP/1.1 " + std::to_string(answer.status) + " "),
                  "a reply without its status");
    fuzz::require(reply.size() - headEnd - 4 == answer.body.size(), "a reply body unlike the answer");
    const std::string_view head{reply.data(), headEnd};
    fuzz::require(head.contains("\r\nContent-Length: " + std::to_string(answer.body.size()) + "\r\n"),
                  "a reply without its length");
    fuzz::require(head.contains("\r\nX-Content-Type-Options: nosniff\r\n") &&
                      head.contains("\r\nCache-Control: no-store\r\n"),
                  "a reply without its fixed headers");
    fuzz::require(answer.follow != wallet::Follow::saveProject || wallet::ProjectValid(answer.projectId),
                  "a project id saved unchecked");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    std::string buffer;
    wallet::Progress progress;
    for (std::size_t offset = 0; offset < input.size() && progress.state == wallet::Progress::State::more;
         offset += wallet::readPieceBytes) {
        buffer += input.substr(offset, wallet::readPieceBytes);
        progress = wallet::Examine(buffer);
    }
    if (progress.state != wallet::Progress::State::complete) return 0;
    fuzz::require(progress.headEnd <= buffer.size() &&
                      progress.headEnd <= wallet::maxHeadBytes + wallet::readPieceBytes,
                  "a head past its bound");
    fuzz::require(progress.bodyBytes <= wallet::maxBodyBytes, "a body past its bound");
    fuzz::require(progress.headEnd + progress.bodyBytes <= buffer.size(),
                  "a complete request shorter than declared");
    const std::optional<wallet::Request> request = wallet::Parse(buffer, progress);
    if (!request) return 0;
    checkRequest(*request, progress);
    const std::string secret(32, 'a');
    for (const bool completed : {false, true}) {
        const wallet::SessionView session{.origin = "http://127.0.0.1:4567",
                                          .secret = secret,
                                          .config = R"({"project":"x"})",
                                          .page = "<html></html>",
                                          .script = "void 0;",
                                          .completed = completed,
                                          .expiresAt = 2'000'000'000};
        checkReply(wallet::Route(session, *request, 1'900'000'000));
    }
    return 0;
}
