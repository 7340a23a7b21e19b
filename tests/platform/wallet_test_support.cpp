#include "platform/wallet_test_support.hpp"

#include "boundary/kesto.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

namespace wallet_test {
namespace {

constexpr int pollMilliseconds = 10;

void Received(std::uint64_t generation, const char* json, std::uint64_t length) {
    results().push_back({generation, std::string(json, length)});
}

} // namespace

std::vector<Result>& results() {
    static std::vector<Result> all;
    return all;
}

void Install() {
    results().clear();
    kesto_crypto_init(nullptr, Received, nullptr);
}

std::string Exchange(int port, std::string_view bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) break;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        char piece[4096];
        ssize_t got = 0;
        while ((got = ::recv(fd, piece, sizeof piece, 0)) > 0)
            reply.append(piece, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return reply;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        QEventLoop loop;
        QTimer::singleShot(pollMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool RunPostedTasks() {
    // Posted events of one receiver run in the order they were posted.
    bool reached = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return WaitFor([&] { return reached; });
}

int StatusOf(std::string_view reply) {
    constexpr std::string_view prefix = "HTTP/1.1 ";
    if (!reply.starts_with(prefix) || reply.size() < prefix.size() + 3) return 0;
    return std::stoi(std::string{reply.substr(prefix.size(), 3)});
}

std::string BodyOf(std::string_view reply) {
    const std::size_t end = reply.find("\r\n\r\n");
    return end == std::string_view::npos ? std::string{} : std::string{reply.substr(end + 4)};
}

} // namespace wallet_test
