// The wallet window module: a non-persistent web engine profile, the page's native flag, the
// navigation policy and the load-failure notice.
#include "platform/kesto/wallet_bridge_window.hpp"

#include "platform/kesto/wallet_bridge_navigation.hpp"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>

#include <cstring>

namespace {

constexpr QSize windowSize{560, 780};
constexpr QSize smallestSize{440, 580};
// Chromium's net::ERR_ABORTED: a load that the navigation policy or a newer load stopped.
constexpr int abortedLoad = -3;

class QivWalletPage final : public QWebEnginePage {
public:
    QivWalletPage(QWebEngineProfile* profile, int port, QivWalletWindowEvents events, QObject* parent)
        : QWebEnginePage(profile, parent), port_(port), events_(events) {}

    void Detach() { detached_ = true; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        using kesto::wallet::Navigation;
        switch (kesto::wallet::NavigationFor(url, port_, isMainFrame, type == NavigationTypeLinkClicked)) {
        case Navigation::allow:
            return true;
        case Navigation::cancel:
            return false;
        case Navigation::openInBrowser:
            if (!detached_ && events_.openLink)
                events_.openLink(events_.context, url.toString(QUrl::FullyEncoded).toUtf8().constData());
            return false;
        }
        return false;
    }

private:
    int port_;
    QivWalletWindowEvents events_;
    bool detached_ = false;
};

#ifdef QIV_WALLET_TEST_HOOK
// Builds with tests only: the end-to-end tests play a browser-extension wallet with a user script
// that QIV_WALLET_TEST_SCRIPT names, injected before the page's own scripts as an extension's
// would be. Builds without tests have no such hook.
void InsertTestWallet(QWebEnginePage* page) {
    const QString path = qEnvironmentVariable("QIV_WALLET_TEST_SCRIPT");
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    QWebEngineScript wallet;
    wallet.setName(QStringLiteral("qivTestWallet"));
    wallet.setSourceCode(QString::fromUtf8(file.readAll()));
    wallet.setInjectionPoint(QWebEngineScript::DocumentCreation);
    wallet.setWorldId(QWebEngineScript::MainWorld);
    wallet.setRunsOnSubFrames(false);
    page->scripts().insert(wallet);
}
#else
void InsertTestWallet(QWebEnginePage*) {}
#endif

// The engine's start-up report of its OpenGL setup, which reads the application's shared OpenGL
// context without looking whether there is one.
constexpr const char* glReportCategory = "qt.webenginecontext";

QLoggingCategory::CategoryFilter previousFilter = nullptr;

void WithoutGlReport(QLoggingCategory* category) {
    if (previousFilter) previousFilter(category);
    if (std::strcmp(category->categoryName(), glReportCategory) == 0) {
        category->setEnabled(QtDebugMsg, false);
        category->setEnabled(QtInfoMsg, false);
    }
}

// The application asks for no OpenGL, so that start-up never loads the GL stack: the web view
// draws through the software scene graph and the engine composites in software. Both must be in
// place before the first profile starts the engine.
void RenderInSoftware() {
    static const bool done = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        previousFilter = QLoggingCategory::installFilter(WithoutGlReport);
        return true;
    }();
    (void)done;
}

class QivWalletWindow final : public QWidget {
public:
    QivWalletWindow(const QUrl& url, int port, QivWalletWindowEvents events) : events_(events) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        setWindowTitle(QStringLiteral("Connect wallet · qiv"));
        setMinimumSize(smallestSize);
        resize(windowSize);
        // No name: an off-the-record profile whose storage ends with it.
        profile_ = new QWebEngineProfile(this);
        page_ = new QivWalletPage(profile_, port, events, nullptr);
        QWebEngineScript flag;
        flag.setName(QStringLiteral("qivNativeWallet"));
        flag.setSourceCode(QStringLiteral("window.qivNativeWallet = true;"));
        flag.setInjectionPoint(QWebEngineScript::DocumentCreation);
        flag.setWorldId(QWebEngineScript::MainWorld);
        flag.setRunsOnSubFrames(false);
        page_->scripts().insert(flag);
        InsertTestWallet(page_);
        view_ = new QWebEngineView(this);
        view_->setPage(page_);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        QObject::connect(page_, &QWebEnginePage::loadingChanged, this,
                         [this](const QWebEngineLoadingInfo& info) {
                             if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                                 info.errorCode() != abortedLoad && !detached_ && !failureShown_)
                                 ShowLoadFailure();
                         });
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        view_->load(url);
        show();
        raise();
        activateWindow();
    }

    // The page goes before its profile, and the view before its page.
    ~QivWalletWindow() override {
        delete view_;
        delete page_;
    }

    void Detach() {
        detached_ = true;
        page_->Detach();
        view_->stop();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        if (!detached_ && events_.closing) events_.closing(events_.context);
        event->accept();
    }

private:
    void ShowLoadFailure() {
        failureShown_ = true;
        auto* box =
            new QMessageBox(QMessageBox::Warning, QStringLiteral("Wallet connection could not load"),
                            QStringLiteral("Wallet connection could not load"), QMessageBox::Ok, this);
        box->setInformativeText(QStringLiteral("Close this window and connect again in qiv."));
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }

    QivWalletWindowEvents events_;
    QWebEngineProfile* profile_ = nullptr;
    QivWalletPage* page_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool detached_ = false;
    bool failureShown_ = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) void*
qiv_wallet_window_open(const char* url, int32_t port, const QivWalletWindowEvents* events) {
    if (!url || !events || port <= 0) return nullptr;
    RenderInSoftware();
    return new QivWalletWindow(QUrl(QString::fromUtf8(url)), port, *events);
}

extern "C" __attribute__((visibility("default"))) void qiv_wallet_window_close(void* window) {
    auto* wallet = static_cast<QivWalletWindow*>(window);
    if (!wallet) return;
    wallet->Detach();
    wallet->close();
    wallet->deleteLater();
}
