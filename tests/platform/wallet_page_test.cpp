// The wallet page in the web engine, served by the bridge's loopback server: its texts, the
// project-id setup, and the authorisation flow against a stand-in wallet script whose provider
// answers as a paired wallet would, up to the result that reaches the wallet reply callback.
#include "boundary/kesto.h"
#include "platform/kesto/native.hpp"
#include "platform/kesto/wallet_bridge.hpp"
#include "platform/wallet_test_support.hpp"

#include "json/value.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <string>

namespace {

namespace wallet = kesto::wallet;
using namespace std::chrono_literals;
using wallet_test::results;
using wallet_test::WaitFor;

// Before the application exists: the web engine shares GL contexts, and runs without its
// sandbox only when the tests run as root, where the sandbox cannot start.
const bool engineReady = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS",
             "--disable-gpu --disable-quic --no-first-run --disable-background-networking "
             "--disable-component-update --disable-sync",
             0);
    return true;
}();

constexpr std::uint64_t generation = 7;
const std::string account = "0x" + std::string(40, 'c');
const std::string signature = "0x" + std::string(130, 'd');

std::string ReadFile(const char* path) {
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A wallet script whose provider answers with `walletAccount` (or window.qivTest.account once a
// test sets it) on chain `walletChain` and records what the page asked in window.qivTest.
std::string StandInScript(const std::string& walletAccount, int walletChain) {
    return fmt::format(R"js(
window.qivTest = {{ calls: [] }};
window.qivWalletConnect = async (request, canvas, isCurrent) => {{
  const t = window.qivTest;
  t.projectId = request.project_id;
  return {{
    async request({{ method, params }}) {{
      t.calls.push(method);
      if (method === "eth_requestAccounts") return [t.account || "{0}"];
      if (method === "eth_chainId") return "0x" + ({1}).toString(16);
      if (method === "wallet_switchEthereumChain") {{ t.switched = params[0].chainId; return null; }}
      if (method === "eth_signTypedData_v4") {{ t.typed = JSON.parse(params[1]); return "{2}"; }}
      if (method === "personal_sign") {{ t.personal = params[0]; return "{2}"; }}
      throw new Error("Unsupported wallet request.");
    }},
    async disconnect() {{ t.disconnected = true; }},
  }};
}};
)js",
                       walletAccount, walletChain, signature);
}

std::string Request(std::string_view extra) {
    return fmt::format(
        R"({{"venue":"Hyperliquid","network":"testnet","agent":"0x{}","permission":"trade",)"
        R"("expected_owner":"","typed_data":{{"domain":{{"chainId":421614}},"message":{{"user":""}}}}{}}})",
        std::string(40, 'e'), extra);
}

class WalletPage : public ::testing::Test {
protected:
    void SetUp() override {
        kesto::EnsureApplication();
        ::setenv("QIV_REOWN_PROJECT_ID", std::string(32, 'f').c_str(), 1);
        wallet_test::Install();
        profile = std::make_unique<QWebEngineProfile>();
        page = std::make_unique<QWebEnginePage>(profile.get());
    }
    void TearDown() override {
        page.reset();
        profile.reset();
        kesto_crypto_disconnect();
    }

    // Opens the page of a new session, inside the native window or as a desktop browser would.
    void open(const std::string& request, const std::string& script, bool native = true) {
        ASSERT_TRUE(wallet::Connect(request.c_str(), pageHtml.c_str(), script.c_str(), generation,
                                    wallet::Window::none));
        if (native) {
            QWebEngineScript flag;
            flag.setSourceCode(QStringLiteral("window.qivNativeWallet = true;"));
            flag.setInjectionPoint(QWebEngineScript::DocumentCreation);
            flag.setWorldId(QWebEngineScript::MainWorld);
            page->scripts().insert(flag);
        }
        page->load(QUrl(QString::fromStdString(*wallet::CurrentPageUrl())));
    }

    QVariant eval(const QString& script) {
        QVariant result;
        bool done = false;
        page->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        WaitFor([&] { return done; });
        return result;
    }
    std::string text(const char* js) { return eval(QString::fromUtf8(js)).toString().toStdString(); }
    std::string status() {
        return text("document.getElementById('status') ? document.getElementById('status').textContent : ''");
    }
    bool statusBecomes(const std::string& wanted) {
        return WaitFor([&] { return status() == wanted; }, 20s);
    }

    const std::string pageHtml = ReadFile(QIV_WALLET_PAGE);
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QWebEnginePage> page;
};

TEST_F(WalletPage, SignsForHyperliquidAndPostsAddressAndSignatureOnly) {
    open(Request(R"(,"owner_field":"user")"), StandInScript(account, 1));
    ASSERT_TRUE(statusBecomes("Authorization received. qiv is verifying the trading key with Hyperliquid…"))
        << status();
    ASSERT_TRUE(WaitFor([] { return !results().empty(); }));
    EXPECT_EQ(results()[0].generation, generation);
    EXPECT_EQ(results()[0].json, fmt::format(R"({{"address":"{}","signature":"{}"}})", account, signature));
    EXPECT_EQ(text("window.qivTest.switched"), "0x66eee") << "the wallet is asked for the typed data's chain";
    EXPECT_EQ(text("window.qivTest.typed.message.user"), account);
    EXPECT_EQ(text("String(window.qivTest.disconnected)"), "true");
    EXPECT_EQ(text("document.getElementById('pill').textContent"), "Hyperliquid · TESTNET");
    EXPECT_EQ(text("location.hash"), "") << "the secret leaves the address bar";
    EXPECT_EQ(text("document.getElementById('details').textContent").substr(0, 15), "Trading key: 0x");
}

TEST_F(WalletPage, SignsADeriveSessionWithTimestampAndAuthSignature) {
    open(Request(R"(,"mode":"derive_session","dynamic_signing_chain":true)"), StandInScript(account, 957));
    ASSERT_TRUE(WaitFor([] { return !results().empty(); }, 20s)) << status();
    auto posted = json::parse(results()[0].json);
    ASSERT_TRUE(posted);
    const json::Object& result = *posted->asObject();
    EXPECT_EQ(*result.find("address")->asString(), account);
    EXPECT_EQ(*result.find("signing_chain")->asString(), "0x3bd")
        << "the wallet's chain, as hexadecimal text";
    const std::string timestamp = *result.find("timestamp")->asString();
    EXPECT_EQ(timestamp.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(*result.find("auth_signature")->asString(), signature);
    std::string hex = "0x";
    for (char c : timestamp) hex += fmt::format("{:02x}", c);
    EXPECT_EQ(text("window.qivTest.personal"), hex);
    EXPECT_EQ(text("window.qivTest.typed.message.signer"), account);
    EXPECT_EQ(text("String(window.qivTest.typed.domain.chainId)"), "957");
    EXPECT_EQ(text("String(window.qivTest.switched)"), "undefined");
}

TEST_F(WalletPage, StopsBeforeSigningWhenTheWalletOffersAnotherOwner) {
    open(Request(fmt::format(R"(,"expected_owner":"0x{}")", std::string(40, 'A'))),
         StandInScript(account, 421614));
    ASSERT_TRUE(statusBecomes("Select the wallet address shown in qiv before approving.")) << status();
    EXPECT_EQ(text("String(document.getElementById('retry').hidden)"), "false");
    EXPECT_EQ(text("window.qivTest.calls.join()"), "eth_requestAccounts");
    EXPECT_TRUE(results().empty());

    // Had the first attempt gone on to sign, its result would have been the one the bridge took:
    // the retry with the expected owner proves it stopped.
    const std::string expected = "0x" + std::string(40, 'A');
    eval(QString::fromStdString("window.qivTest.account = '" + expected +
                                "'; document.getElementById('retry').click();"));
    ASSERT_TRUE(WaitFor([] { return !results().empty(); }, 20s)) << status();
    ASSERT_TRUE(wallet_test::RunPostedTasks());
    ASSERT_EQ(results().size(), 1u);
    const auto posted = json::parse(results()[0].json);
    ASSERT_TRUE(posted);
    EXPECT_EQ(*posted->asObject()->find("address")->asString(), expected);
    EXPECT_EQ(text("String(window.qivTest.calls.filter((m) => m === 'eth_signTypedData_v4').length)"), "1");
}

TEST_F(WalletPage, AsksForAProjectIdOnceAndRefusesAShortOneBeforeAnyRequest) {
    ::setenv("QIV_REOWN_PROJECT_ID", "", 1);
    open(Request(""), StandInScript(account, 421614));
    ASSERT_TRUE(statusBecomes("Add your Reown project ID once to enable phone wallet connections."))
        << status();
    EXPECT_EQ(text("String(document.getElementById('setup').hidden)"), "false");
    eval("document.getElementById('project').value = ' " + QString(31, 'a') +
         " ';"
         "document.getElementById('save').click();");
    ASSERT_TRUE(statusBecomes("Paste the 32-character project ID from Reown Dashboard."));
    EXPECT_EQ(text("String(window.qivTest.projectId)"), "undefined") << "no QR flow started";

    const std::string id(32, 'b');
    eval(QString::fromStdString("document.getElementById('project').value = '" + id +
                                "';"
                                "document.getElementById('save').click();"));
    ASSERT_TRUE(WaitFor([] { return !results().empty(); }, 20s)) << status();
    EXPECT_EQ(text("window.qivTest.projectId"), id);
    EXPECT_EQ(text("String(document.getElementById('setup').hidden)"), "true");
}

// Without a project id the native window shows the setup block; a browser wallet that finishes
// the authorisation leaves nothing on the page to act on.
TEST_F(WalletPage, AFinishedAuthorisationLeavesNoSetupOrLiveControls) {
    ::setenv("QIV_REOWN_PROJECT_ID", "", 1);
    const std::string extension = fmt::format(R"js(
window.ethereum = {{
  async request({{ method }}) {{
    if (method === "eth_requestAccounts") return ["{0}"];
    if (method === "eth_chainId") return "0x66eee";
    if (method === "eth_signTypedData_v4") return "{1}";
    throw new Error("Unsupported wallet request.");
  }},
}};
)js",
                                              account, signature);
    open(Request(""), extension);
    ASSERT_TRUE(statusBecomes("Add your Reown project ID once to enable phone wallet connections."))
        << status();
    eval("document.querySelector('#wallets button').click();");
    ASSERT_TRUE(statusBecomes("Authorization received. qiv is verifying the trading key with Hyperliquid…"))
        << status();
    EXPECT_EQ(text("String(document.getElementById('setup').hidden)"), "true");
    EXPECT_EQ(text("[...document.querySelectorAll('button, input')].filter((c) => !c.disabled).length"
                   ".toString()"),
              "0");
}

TEST_F(WalletPage, InABrowserWithoutAWalletExtensionSaysSo) {
    open(Request(""), StandInScript(account, 1), false);
    ASSERT_TRUE(
        statusBecomes("No wallet extension found. Open this link in a desktop browser with your EVM wallet "
                      "installed, or use the QR window in qiv."))
        << status();
    EXPECT_EQ(text("String(document.querySelectorAll('#wallets button').length)"), "0");
    EXPECT_EQ(text("String(document.getElementById('copy').hidden)"), "false");
    EXPECT_EQ(text("String(document.getElementById('extension').hidden)"), "true");
}

TEST_F(WalletPage, TheBundledWalletScriptLoadsUnderThePagePolicy) {
    const std::string bundle = ReadFile(QIV_WALLET_SCRIPT);
    // The program embeds this bundle; without it the wallet window cannot pair any wallet.
    ASSERT_FALSE(bundle.empty()) << "the wallet script was not bundled: run scripts/setup, which installs "
                                    "web/wallet/node_modules";
    EXPECT_LE(bundle.size(), wallet::maxScriptBytes);
    open(Request(""), bundle, false);
    ASSERT_TRUE(WaitFor([&] { return text("typeof window.qivWalletConnect") == "function"; }, 20s))
        << status();
}

TEST(WalletWindow, ShowsThePageInItsWebViewAndCancelsWhenClosedFirst) {
    kesto::EnsureApplication();
    ::setenv("QIV_REOWN_PROJECT_ID", std::string(32, 'f').c_str(), 1);
    wallet_test::Install();
    const std::string page = ReadFile(QIV_WALLET_PAGE);
    const std::string script = StandInScript(account, 421614);
    // The native flag starts the QR flow, which the stand-in wallet answers at once.
    ASSERT_EQ(kesto_crypto_connect(Request("").c_str(), page.c_str(), script.c_str(), generation), 1);
    EXPECT_TRUE(wallet::CurrentHasWindow());
    ASSERT_TRUE(WaitFor([] { return !results().empty(); }, 20s));
    EXPECT_NE(results()[0].json.find(account), std::string::npos);
    wallet::CloseCurrentWindow();
    EXPECT_EQ(results().size(), 1u) << "closing after the result delivers nothing";

    results().clear();
    ASSERT_EQ(kesto_crypto_connect(Request("").c_str(), "<p>page</p>", "", generation + 1), 1);
    wallet::CloseCurrentWindow();
    ASSERT_EQ(results().size(), 1u);
    EXPECT_EQ(results()[0].generation, generation + 1);
    EXPECT_EQ(results()[0].json, R"({"canceled":true})");
    EXPECT_FALSE(wallet::CurrentHasWindow());
}

} // namespace
