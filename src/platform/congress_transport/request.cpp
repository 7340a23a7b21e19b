#include "platform/congress_transport/request.hpp"

#include "base/utf8.hpp"
#include "congress/sources.hpp"

#include <cstring>

namespace kesto::congress_transport {

namespace {

constexpr int httpsPort = 443;
constexpr std::string_view senateReportDataPath = "/search/report/data/";
constexpr std::string_view officialHosts[] = {
    congress::sources::houseDisclosureHost,
    congress::sources::houseClerkHost,
    congress::sources::senateHost,
    congress::sources::senateSearchHost,
};

// A text argument as read: none when it is null, longer than `bound` or not UTF-8.
std::optional<std::string_view> argument(const char* text, std::size_t bound) {
    if (text == nullptr) return std::nullopt;
    const std::string_view read{text, ::strnlen(text, bound + 1)};
    if (read.size() > bound || !base::utf8::valid(read)) return std::nullopt;
    return read;
}

QUrl parsed(std::string_view text) {
    return QUrl{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode};
}

bool hostIs(const QUrl& url, std::string_view host) { return url.host().toLower().toStdString() == host; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A form component: "+" is a space and "%XX" the byte XX; a "%" without two hex digits stays.
std::string decodedComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool printableAscii(std::string_view text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

} // namespace

bool CongressURLAllowed(const QUrl& url) {
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https")) return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return false;
    if (url.port() != -1 && url.port() != httpsPort) return false;
    if (!url.fragment().isEmpty()) return false;
    const std::string host = url.host().toLower().toStdString();
    for (const std::string_view official : officialHosts) {
        if (host == official) return true;
    }
    return false;
}

bool CongressURLAllowed(std::string_view url) { return CongressURLAllowed(parsed(url)); }

bool IsSenateSearch(const QUrl& url) { return hostIs(url, congress::sources::senateSearchHost); }

bool IsSenateReportData(const QUrl& url) {
    const std::string path = url.path(QUrl::FullyEncoded).toStdString();
    return IsSenateSearch(url) && (path == senateReportDataPath ||
                                   path == senateReportDataPath.substr(0, senateReportDataPath.size() - 1));
}

std::optional<std::string> CsrfToken(std::string_view form) {
    std::optional<std::string> token;
    bool repeated = false;
    while (!form.empty()) {
        const std::size_t end = form.find('&');
        const std::string_view part = form.substr(0, end);
        form = end == std::string_view::npos ? std::string_view{} : form.substr(end + 1);
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos || decodedComponent(part.substr(0, equals)) != csrfField)
            continue;
        repeated = repeated || token.has_value();
        token = decodedComponent(part.substr(equals + 1));
    }
    if (!token || repeated || token->empty() || token->size() > maxCsrfTokenCharacters ||
        !printableAscii(*token))
        return std::nullopt;
    return token;
}

std::optional<Request> CheckRequest(const char* method, const char* url, const char* body,
                                    const char* referer, std::int32_t pdf, std::uint64_t token) {
    const auto methodText = argument(method, maxMethodBytes);
    const auto urlText = argument(url, maxUrlBytes);
    const auto refererText = argument(referer, maxRefererBytes);
    if (token == 0 || !methodText || !urlText || (*methodText != "GET" && *methodText != "POST"))
        return std::nullopt;
    // A form that is too long or not UTF-8 is refused rather than sent without its fields.
    const auto form = body == nullptr ? std::optional<std::string_view>{""} : argument(body, maxFormBytes);
    if (!form) return std::nullopt;

    Request request;
    request.method = *methodText == "POST" ? Method::post : Method::get;
    request.url = parsed(*urlText);
    if (!CongressURLAllowed(request.url)) return std::nullopt;
    if (refererText && !refererText->empty()) {
        if (!CongressURLAllowed(*refererText)) return std::nullopt;
        request.referer = QByteArray(refererText->data(), static_cast<qsizetype>(refererText->size()));
    }
    if (request.method == Method::post) {
        request.body = QByteArray(form->data(), static_cast<qsizetype>(form->size()));
        if (IsSenateReportData(request.url)) {
            request.csrfToken = CsrfToken(*form);
            if (!request.csrfToken) return std::nullopt;
        }
    }
    request.pdf = pdf != 0;
    return request;
}

Method RedirectedMethod(int status, Method method) {
    constexpr int movedPermanently = 301;
    constexpr int found = 302;
    constexpr int seeOther = 303;
    if (status == seeOther) return Method::get;
    if ((status == movedPermanently || status == found) && method == Method::post) return Method::get;
    return method;
}

Redirect FollowRedirect(const Hop& initial, const Hop& current, int status, const QUrl& location) {
    Hop next = current;
    next.url = current.url.resolved(location);
    next.method = RedirectedMethod(status, current.method);
    if (next.method != current.method) next.body.clear();
    if (!CongressURLAllowed(next.url)) return {.refusal = redirectOutsideText};

    const bool senateForm = initial.method == Method::post && IsSenateSearch(initial.url);
    if (senateForm && next.method == Method::post) {
        if (!hostIs(next.url, initial.url.host().toLower().toStdString()) ||
            next.url.path(QUrl::FullyEncoded) != initial.url.path(QUrl::FullyEncoded)) {
            return {.refusal = formRedirectText};
        }
        if (!IsSenateReportData(next.url)) next.csrfToken.reset();
        return {.next = next};
    }
    if (senateForm) {
        next.csrfToken.reset();
        next.body.clear();
        return {.next = next};
    }
    if (!(next.method == Method::post && IsSenateReportData(next.url))) next.csrfToken.reset();
    return {.next = next};
}

} // namespace kesto::congress_transport
