// What the disclosure fetcher may send, checked before anything goes out: the official hosts it
// talks to, the bounds of each argument, the CSRF token of the Senate report search, and which
// redirects it follows and with what headers.
#pragma once

#include <QByteArray>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesto::congress_transport {

inline constexpr std::size_t maxMethodBytes = 7;
inline constexpr std::size_t maxUrlBytes = 4096;
inline constexpr std::size_t maxRefererBytes = 4096;
inline constexpr std::size_t maxFormBytes = 1'048'576;
inline constexpr std::size_t maxCsrfTokenCharacters = 256;

// The form field whose value the Senate search also wants in the X-CSRFToken header.
inline constexpr std::string_view csrfField = "csrfmiddlewaretoken";

// What the core receives in the `kind` of qiv_congress_received.
enum class ReplyKind : std::int32_t { body = 0, pdfText = 1, pdfWithoutText = 2, failure = 3 };

inline constexpr std::string_view invalidRequestText = "Invalid official disclosure request.";
inline constexpr std::string_view networkFailureText =
    "Official disclosure network request failed; retry on a later refresh.";
inline constexpr std::string_view redirectOutsideText =
    "Official disclosure request redirected outside the allowed official HTTPS hosts.";
inline constexpr std::string_view formRedirectText =
    "Official disclosure form redirected away from its original Senate endpoint.";
inline constexpr std::string_view declaredTooLargeText =
    "Official disclosure response exceeds the 32 MiB limit or has an invalid final URL.";
inline constexpr std::string_view receivedTooLargeText =
    "Official disclosure response exceeded the 32 MiB limit.";

// True for an https URL without user name, password or fragment, on port 443, whose host is
// exactly one of the four official disclosure hosts.
bool CongressURLAllowed(const QUrl& url);
// The same for a URL text, which must parse strictly.
bool CongressURLAllowed(std::string_view url);

// True for the Senate search host's report data endpoint, with or without its final slash.
bool IsSenateReportData(const QUrl& url);
bool IsSenateSearch(const QUrl& url);

// The decoded value of the form's one csrfmiddlewaretoken field: 1 to 256 printable ASCII
// characters. None when the field is missing, repeated, empty, too long or not printable.
std::optional<std::string> CsrfToken(std::string_view form);

enum class Method { get, post };

// A request that passed every check.
struct Request {
    Method method = Method::get;
    QUrl url;
    // The form text sent with a POST.
    QByteArray body;
    // Sent as Referer when not empty.
    QByteArray referer;
    bool pdf = false;
    // For a POST to the Senate report data endpoint.
    std::optional<std::string> csrfToken;
};

// Checks the arguments of kesto_congress_request; none when the request is invalid. Texts are
// read only up to one byte past their bound and must be UTF-8. A referer longer than its bound is
// dropped; a non-empty one must be on the allowed hosts.
std::optional<Request> CheckRequest(const char* method, const char* url, const char* body,
                                    const char* referer, std::int32_t pdf, std::uint64_t token);

// How one hop of a request goes out.
struct Hop {
    Method method = Method::get;
    QUrl url;
    QByteArray body;
    std::optional<std::string> csrfToken;
};

// The method a redirect with this status gives a request: 303 turns everything but a HEAD into a
// GET, and 301 and 302 turn a POST into a GET; 307 and 308 keep it.
Method RedirectedMethod(int status, Method method);

// Where a redirect leads, or the failure text that refuses it. `initial` is the request the
// fetcher was asked for, `current` the hop that was answered with the redirect.
struct Redirect {
    std::optional<Hop> next;
    std::string_view refusal;
};
Redirect FollowRedirect(const Hop& initial, const Hop& current, int status, const QUrl& location);

} // namespace kesto::congress_transport
