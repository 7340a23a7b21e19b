// The wallet-connection bridge: kesto_crypto_connect opens a session of a loopback HTTP server
// serving the wallet page, its script and the approval request to the wallet window, guarded by a
// random bearer secret, Host and Origin checks, a five-minute expiry and a single result, which
// goes to the wallet reply callback. At most one session is current.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesto::wallet {

using namespace std::chrono_literals;

inline constexpr std::size_t maxRequestBytes = 32768;
inline constexpr std::size_t maxPageBytes = 65536;
inline constexpr std::size_t maxScriptBytes = 1'048'576;
inline constexpr auto sessionLifetime = 300s;
// The whole of one exchange, request and reply.
inline constexpr auto connectionTimeout = 2s;
// Connections served at once; more are closed unanswered.
inline constexpr int maxConnections = 8;
inline constexpr int listenBacklog = 8;
inline constexpr std::size_t secretBytes = 32;
inline constexpr std::string_view canceledReply = R"({"canceled":true})";
inline constexpr std::string_view projectPreference = "reownProjectID";

// Whether a session opens the wallet window; sessions without one serve tests of the server.
enum class Window { open, none };

// kesto_crypto_connect with the choice of window: true when the server listens (and the window
// is open, when asked for).
bool Connect(const char* request, const char* page, const char* script, std::uint64_t generation,
             Window window);
// kesto_crypto_disconnect: ends the current session with no result, its server's threads joined.
void Disconnect();

// The project id the page starts the sign client with: QIV_REOWN_PROJECT_ID when set at all,
// else the saved preference when it is a text; empty when the deciding source is not valid.
std::string ProjectId(const char* environmentValue);

// The listening port of the current session, or none; for tests that talk to the server.
std::optional<int> CurrentPort();
// The URL the window loads (origin, "/#" and the secret), or none; for tests that play the page.
std::optional<std::string> CurrentPageUrl();
// Whether the current session has a window (the web engine module loaded and opened it).
bool CurrentHasWindow();
// Behaves as the user closing the current session's window.
void CloseCurrentWindow();

} // namespace kesto::wallet
