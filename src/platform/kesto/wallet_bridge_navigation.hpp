// The wallet window's navigation policy: the page itself at the bridge's port, and the verify
// service only inside frames; the setup text's dashboard link goes to the default browser.
#pragma once

#include "platform/kesto/wallet_bridge_endpoints.hpp"

#include <QString>
#include <QUrl>

#include <algorithm>

namespace kesto::wallet {

enum class Navigation { allow, cancel, openInBrowser };

// The same address with an empty path written as "/", as browsers show it.
inline QUrl WithRootPath(QUrl url) {
    if (url.path().isEmpty()) url.setPath(QStringLiteral("/"));
    return url;
}

inline Navigation NavigationFor(const QUrl& url, int port, bool mainFrame, bool linkActivated) {
    if (url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1") &&
        url.port() == port && url.path() == QLatin1String("/") && !url.hasQuery())
        return Navigation::allow;
    if (linkActivated &&
        WithRootPath(url) == WithRootPath(QUrl(QString::fromUtf8(
                                 dashboardPage.data(), static_cast<qsizetype>(dashboardPage.size())))))
        return Navigation::openInBrowser;
    const QString host = url.host();
    const bool verify = std::ranges::any_of(verifyHosts, [&](std::string_view name) {
        return host == QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    });
    return !mainFrame && url.scheme() == QLatin1String("https") && verify ? Navigation::allow
                                                                          : Navigation::cancel;
}

} // namespace kesto::wallet
