#include "platform/kesto/wallet_bridge_http.hpp"

#include "base/ascii.hpp"

#include "platform/kesto/wallet_bridge_endpoints.hpp"
#include "json/value.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fmt/format.h>

namespace kesto::wallet {
namespace {

constexpr std::string_view terminator = "\r\n\r\n";
constexpr std::string_view lengthName = "content-length:";

// The last Content-Length among the complete lines of the head, as a signed 64-bit number read
// the way strtoll reads it (out of range saturates, so it is refused as too large).
long long ContentLength(std::string_view head) {
    long long length = 0;
    std::size_t start = 0;
    while (start < head.size()) {
        const std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) break;
        const std::string_view line = head.substr(start, end - start);
        if (base::ascii::startsWithIgnoringCase(line, lengthName)) {
            const std::string value{line.substr(lengthName.size())};
            length = std::strtoll(value.c_str(), nullptr, 10);
        }
        start = end + 2;
    }
    return length;
}

// Equal texts in a time that does not depend on where they first differ.
bool SameSecret(std::string_view given, std::string_view secret) {
    if (given.size() != secret.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return difference == 0;
}

std::string_view Header(const Request& request, std::string_view name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string_view{} : std::string_view{found->second};
}

bool TextOfLength(const json::Object& object, std::string_view key, std::size_t length) {
    const json::Value* value = object.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text && text->size() == length;
}

Answer Ok() { return {.status = 200, .type = "application/json", .body = R"({"ok":true})"}; }
Answer Refused() { return {}; }
Answer BadBody() { return {.status = 400}; }

Answer Project(const Request& request) {
    auto parsed = json::parse(request.body);
    const json::Object* object = parsed ? parsed->asObject() : nullptr;
    const json::Value* id = object ? object->find("project_id") : nullptr;
    const std::string* text = id ? id->asString() : nullptr;
    if (!text || !ProjectValid(*text)) return BadBody();
    Answer answer = Ok();
    answer.follow = Follow::saveProject;
    answer.projectId = *text;
    return answer;
}

Answer Complete(const Request& request) {
    auto parsed = json::parse(request.body);
    const json::Object* object = parsed ? parsed->asObject() : nullptr;
    if (!object || !TextOfLength(*object, "address", addressCharacters) ||
        !TextOfLength(*object, "signature", signatureCharacters))
        return BadBody();
    Answer answer = Ok();
    answer.follow = Follow::deliver;
    return answer;
}

std::string Policy() {
    std::string policy = "default-src 'none'; script-src 'self' 'unsafe-inline'; style-src 'unsafe-inline'; "
                         "font-src data:; connect-src 'self'";
    for (std::string_view host : relayHosts) policy += fmt::format(" wss://{}", host);
    for (std::string_view host : relayHosts) policy += fmt::format(" https://{}", host);
    for (std::string_view host : verifyHosts) policy += fmt::format(" https://{}", host);
    policy += "; frame-src";
    for (std::string_view host : verifyHosts) policy += fmt::format(" https://{}", host);
    policy += "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
    return policy;
}

} // namespace

Progress Examine(std::string_view buffer) {
    const std::size_t end = buffer.find(terminator);
    const std::string_view head = end == std::string_view::npos ? buffer : buffer.substr(0, end + 2);
    const long long length = ContentLength(head);
    if (static_cast<unsigned long long>(length) > maxBodyBytes) return {.state = Progress::State::drop};
    if (end == std::string_view::npos) {
        if (buffer.size() >= maxHeadBytes) return {.state = Progress::State::drop};
        return {};
    }
    const std::size_t headEnd = end + terminator.size();
    const auto bodyBytes = static_cast<std::size_t>(length);
    if (buffer.size() - headEnd < bodyBytes) return {.headEnd = headEnd, .bodyBytes = bodyBytes};
    return {.state = Progress::State::complete, .headEnd = headEnd, .bodyBytes = bodyBytes};
}

std::optional<Request> Parse(std::string_view buffer, const Progress& progress) {
    Request request;
    const std::string_view head = buffer.substr(0, progress.headEnd - terminator.size());
    request.body = std::string{buffer.substr(progress.headEnd, progress.bodyBytes)};
    std::size_t start = 0;
    bool first = true;
    while (start <= head.size()) {
        std::size_t end = head.find("\r\n", start);
        if (end == std::string_view::npos) end = head.size();
        const std::string_view line = head.substr(start, end - start);
        start = end + 2;
        if (first) {
            request.line = std::string{line};
            first = false;
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = base::ascii::lowerCopy(line.substr(0, colon));
        if (name == "transfer-encoding") return std::nullopt;
        if (!request.headers
                 .emplace(std::move(name),
                          std::string{base::ascii::trim(line.substr(colon + 1), base::ascii::whiteSpace)})
                 .second)
            return std::nullopt;
    }
    return request;
}

namespace {

// Waits until the connection is ready for `events`; false at the deadline, on the stop, or on
// an error.
bool ready(int connection, short events, const Limit& limit) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            limit.deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        std::array<pollfd, 2> waits{pollfd{.fd = connection, .events = events, .revents = 0},
                                    pollfd{.fd = limit.stop, .events = POLLIN, .revents = 0}};
        const int count = ::poll(waits.data(), limit.stop >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0 || (limit.stop >= 0 && waits[1].revents != 0)) return false;
        return (waits[0].revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

} // namespace

std::optional<Request> Read(int connection, const Limit& limit) {
    std::string buffer;
    char piece[readPieceBytes];
    while (buffer.size() < maxHeadBytes) {
        if (!ready(connection, POLLIN, limit)) return std::nullopt;
        const ssize_t got = ::recv(connection, piece, sizeof piece, MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return std::nullopt;
        buffer.append(piece, static_cast<std::size_t>(got));
        const Progress progress = Examine(buffer);
        if (progress.state == Progress::State::drop) return std::nullopt;
        if (progress.state == Progress::State::complete) return Parse(buffer, progress);
    }
    // The head is complete by now or never will be; a body still short ends the connection.
    const Progress progress = Examine(buffer);
    if (progress.state != Progress::State::complete) return std::nullopt;
    return Parse(buffer, progress);
}

void SendAll(int connection, std::string_view bytes, const Limit& limit) {
    while (!bytes.empty()) {
        if (!ready(connection, POLLOUT, limit)) return;
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

Answer Route(const SessionView& session, const Request& request, double now) {
    constexpr std::string_view scheme = "http://";
    if (Header(request, "host") != session.origin.substr(scheme.size())) return Refused();
    if (request.headers.contains("origin") && Header(request, "origin") != session.origin) return Refused();

    if (request.line == "GET / HTTP/1.1")
        return {.status = 200, .type = "text/html; charset=utf-8", .body = std::string{session.page}};
    if (request.line == "GET /walletconnect.js HTTP/1.1")
        return {.status = 200, .type = "text/javascript; charset=utf-8", .body = std::string{session.script}};

    const bool authenticated =
        !session.completed && now < session.expiresAt && request.headers.contains("authorization") &&
        SameSecret(Header(request, "authorization"), fmt::format("Bearer {}", session.secret));
    if (!authenticated) return Refused();
    if (request.line == "GET /request HTTP/1.1")
        return {.status = 200, .type = "application/json", .body = std::string{session.config}};
    if (request.line == "POST /project HTTP/1.1") return Project(request);
    if (request.line == "POST /browser HTTP/1.1") {
        Answer answer = Ok();
        answer.follow = Follow::openBrowser;
        return answer;
    }
    if (request.line == "POST /complete HTTP/1.1") return Complete(request);
    return Refused();
}

std::string Reply(const Answer& answer) {
    static const std::string policy = Policy();
    return fmt::format("HTTP/1.1 {} {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nConnection: close\r\n"
                       "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
                       "Referrer-Policy: no-referrer\r\nContent-Security-Policy: {}\r\n\r\n{}",
                       answer.status, answer.status == 200 ? "OK" : "Rejected", answer.type,
                       answer.body.size(), policy, answer.body);
}

bool ProjectValid(std::string_view id) {
    return id.size() == projectIdCharacters && std::ranges::all_of(id, [](char c) {
               return std::string_view{"0123456789abcdefABCDEF"}.contains(c);
           });
}

} // namespace kesto::wallet
