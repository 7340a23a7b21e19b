#include "platform/standin.hpp"

#include "platform/kesto/native.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace transport_test {

namespace {

constexpr auto startLimit = 20s;
constexpr auto pollInterval = 10ms;

// One plain HTTP/1.0 exchange with the control port; answers the body.
std::string control(int port, std::string_view method, std::string_view path) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = std::string{method} + " " + std::string{path} + " HTTP/1.0\r\n\r\n";
        if (::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
            char buffer[65536];
            for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
                reply.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    const auto bodyStart = reply.find("\r\n\r\n");
    return bodyStart == std::string::npos ? std::string{} : reply.substr(bodyStart + 4);
}

const json::Value* member(const json::Value& record, std::string_view key) { return record.find(key); }

} // namespace

bool Standin::NodeInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty(); }

Standin* Standin::Start(const std::vector<std::string>& routeSets) {
    static std::unique_ptr<Standin> started;
    static std::unique_ptr<QProcess> process;
    if (started) return started.get();
    kesto::EnsureApplication();
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) return nullptr;

    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral(QIV_STANDIN_DIR "/standin.mjs")};
    for (const std::string& set : routeSets) arguments << QString::fromStdString(set);
    process->start(node, arguments);
    QElapsedTimer clock;
    clock.start();
    while (!process->canReadLine() && process->state() != QProcess::NotRunning &&
           clock.elapsed() < std::chrono::milliseconds{startLimit}.count()) {
        process->waitForReadyRead(100);
    }
    const auto ready = json::parse(process->readLine().trimmed().toStdString());
    if (!ready || !ready->isObject()) return nullptr;

    auto standin = std::make_unique<Standin>();
    standin->proxyPort_ = static_cast<int>(Number(*ready, "proxy"));
    standin->directPort_ = static_cast<int>(Number(*ready, "direct"));
    standin->controlPort_ = static_cast<int>(Number(*ready, "control"));
    standin->caFile_ = Text(*ready, "ca");
    const std::string proxy = "http://127.0.0.1:" + std::to_string(standin->proxyPort_);
    ::setenv("https_proxy", proxy.c_str(), 1);
    ::setenv("SSL_CERT_FILE", standin->caFile_.c_str(), 1);
    for (const char* name : {"HTTPS_PROXY", "no_proxy", "NO_PROXY", "http_proxy", "all_proxy"})
        ::unsetenv(name);
    // Closing its input stops the stand-in when the test program ends.
    std::atexit([] {
        if (!process) return;
        process->closeWriteChannel();
        process->waitForFinished(5000);
    });
    started = std::move(standin);
    return started.get();
}

json::Value Standin::records() const {
    auto parsed = json::parse(control(controlPort_, "GET", "/records"));
    return parsed ? std::move(*parsed) : json::Value{};
}

void Standin::reset() const { control(controlPort_, "POST", "/reset"); }

std::vector<json::Value> Standin::recordsOf(std::string_view kind, std::string_view host) const {
    std::vector<json::Value> found;
    const json::Value all = records();
    const json::Value* list = all.find(kind);
    if (list == nullptr || list->asArray() == nullptr) return found;
    for (const json::Value& record : *list->asArray()) {
        const std::string name = kind == "connects" ? Text(record, "target") : Text(record, "host");
        if (host.empty() || name == host ||
            (kind == "connects" && name.starts_with(std::string{host} + ":"))) {
            found.push_back(record);
        }
    }
    return found;
}

void TransportTest::SetUp() {
    if (!Standin::NodeInstalled()) GTEST_SKIP() << "the stand-in needs Node.js, which is not installed";
    standin_ = Standin::Start();
    ASSERT_NE(standin_, nullptr) << "the stand-in did not start (run scripts/setup --e2e for its packages)";
    standin_->reset();
    clear();
}

Received TransportTest::answerOf(std::uint64_t token) {
    const auto find = [token] { return std::ranges::find(received(), token, &Received::token); };
    EXPECT_TRUE(WaitFor([&] { return find() != received().end(); })) << "no answer for " << token;
    return find() == received().end() ? Received{} : *find();
}

std::vector<StreamEvent> TransportTest::eventsOf(std::uint64_t token) const {
    std::vector<StreamEvent> events;
    for (const StreamEvent& event : streamEvents())
        if (event.token == token) events.push_back(event);
    return events;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limit.count()) return false;
        // Runs the loop a little between checks, which may ask the stand-in.
        QEventLoop loop;
        QTimer::singleShot(pollInterval, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::string Text(const json::Value& record, std::string_view key) {
    const json::Value* value = member(record, key);
    return value != nullptr && value->asString() != nullptr ? *value->asString() : std::string{};
}

std::int64_t Number(const json::Value& record, std::string_view key) {
    const json::Value* value = member(record, key);
    return value != nullptr && value->asInteger() != nullptr ? *value->asInteger() : 0;
}

bool Flag(const json::Value& record, std::string_view key) {
    const json::Value* value = member(record, key);
    return value != nullptr && value->asBool() != nullptr && *value->asBool();
}

} // namespace transport_test
