// The small services: https links only, folders, the clipboard, the agent set-up text, the file
// panel (which never lets an existing file be replaced unasked) and the accessibility summary.
#include "boundary/kesto.h"
#include "platform/controls_fake_core.hpp"
#include "platform/controls_support.hpp"
#include "platform/kesto/files_links.hpp"
#include "support/temp_dir.hpp"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gmock/gmock.h>

#include <fstream>

// Takes the links and folders the program hands to the desktop, so no browser starts.
class Desktop : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ServicesTest : public testing::Test {
protected:
    void SetUp() override {
        fake::ResetCore();
        kesto::EnsureApplication();
        for (const char* scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &desktop_, "open");
    }
    void TearDown() override {
        for (const char* scheme : {"https", "http", "file", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    Desktop desktop_;
};

TEST_F(ServicesTest, OpensHttpsLinksWithAHostOnly) {
    const std::pair<const char*, int> cases[] = {
        {"https://example.com/a?b=1", 1},
        {"HTTPS://EXAMPLE.COM/x", 1},
        {"http://example.com", 0},
        {"https://", 0},
        {"https:///path", 0},
        {"file:///etc/passwd", 0},
        {"mailto:someone@example.com", 0},
        {"javascript:alert(1)", 0},
        {"https://exa mple.com", 0},
        {"//example.com", 0},
        {"\xff\xfe", 0},
        {"", 0},
    };
    for (const auto& [url, opens] : cases) EXPECT_EQ(kesto_open_url(url), opens) << url;
    EXPECT_EQ(kesto_open_url(nullptr), 0);
    ASSERT_EQ(desktop_.opened.size(), 2u);
    EXPECT_EQ(desktop_.opened[1].host(), "example.com");
}

TEST_F(ServicesTest, OpensOnlyExistingFoldersByAbsolutePath) {
    const test_support::TempDir folder;
    const std::string file = (folder.path() / "workspace.json").string();
    std::ofstream(file) << "{}";
    EXPECT_EQ(kesto_open_folder(folder.path().c_str()), 1);
    EXPECT_EQ(kesto_open_folder(file.c_str()), 0);
    EXPECT_EQ(kesto_open_folder("relative/folder"), 0);
    EXPECT_EQ(kesto_open_folder((folder.path() / "missing").c_str()), 0);
    EXPECT_EQ(kesto_open_folder(nullptr), 0);
    ASSERT_EQ(desktop_.opened.size(), 1u);
    EXPECT_EQ(desktop_.opened[0], QUrl::fromLocalFile(QString::fromStdString(folder.path().string())));
}

TEST_F(ServicesTest, CopiesPlainTextUpToOneMebibyte) {
    QClipboard& clipboard = *QGuiApplication::clipboard();
    EXPECT_EQ(kesto_copy_text("<b>AAPL</b> 190"), 1);
    EXPECT_EQ(clipboard.text(), "<b>AAPL</b> 190");

    const std::string largest(kesto::maxClipboardBytes, 'x');
    EXPECT_EQ(kesto_copy_text(largest.c_str()), 1);
    const std::string refused[] = {std::string(kesto::maxClipboardBytes + 1, 'y'), "\xc3\x28"};
    for (const std::string& text : refused) EXPECT_EQ(kesto_copy_text(text.c_str()), 0);
    EXPECT_EQ(kesto_copy_text(nullptr), 0);
    EXPECT_EQ(clipboard.text().size(), qsizetype(kesto::maxClipboardBytes))
        << "a refused copy keeps the clipboard";
}

TEST_F(ServicesTest, TheAgentTextNamesTheBridgeAndAnAbsoluteSocket) {
    const std::string text =
        *kesto::AgentSetupText("/opt/qiv/bin/qiv-mcp", "/run/user/1000/qiv-dral-kesto/rpc.sock");
    EXPECT_THAT(text, testing::StartsWith("Connect to my running qiv desktop app"));
    const std::string configuration = text.substr(text.find("\n\n") + 2);
    const std::string expected = R"({
  "mcpServers": {
    "qiv": {
      "command": "/opt/qiv/bin/qiv-mcp",
      "args": [],
      "env": {
        "QIV_KESTO_SOCKET": "/run/user/1000/qiv-dral-kesto/rpc.sock"
      }
    }
  }
})";
    EXPECT_EQ(configuration, expected);
    EXPECT_THAT(*kesto::AgentSetupText("/opt/qiv-mcp", "rpc.sock"), testing::Not(HasSubstr("env")));
    EXPECT_FALSE(kesto::AgentSetupText("/opt/\xff/qiv-mcp", ""));
}

TEST_F(ServicesTest, TheAgentTextNeedsTheBridgeBesideTheProgram) {
    // Tests run without qiv-mcp beside them.
    ASSERT_FALSE(kesto::BridgeToolPath());
    QGuiApplication::clipboard()->setText("kept");
    EXPECT_EQ(kesto_copy_agent_prompt(), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

// Runs `act` on the modal window of that type once it is up.
template <typename Window>
void WhenShown(std::function<void(Window&)> act) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window) return;
        poll->deleteLater();
        poll->stop();
        act(*window);
    });
    poll->start(10);
}

// The panel's Save or Open button: it checks the chosen file first.
void Accept(QFileDialog& panel) { static_cast<QDialog&>(panel).accept(); }

QString NameField(QFileDialog& panel) {
    return panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
}

TEST_F(ServicesTest, ASavePanelStartsInTheGivenFolderAndProposesAName) {
    const test_support::TempDir home;
    const std::filesystem::path layouts = home.path() / "layouts";
    std::filesystem::create_directory(layouts);
    struct Case {
        std::string path;
        QString folder;
        QString name;
    };
    const Case cases[] = {
        {layouts.string(), QString::fromStdString(layouts.string()), "layouts"},
        {(layouts / "desk.json").string(), QString::fromStdString(layouts.string()), "desk.json"},
        {"", {}, "workspace.json"},
    };
    for (const Case& c : cases) {
        QString folder, name;
        WhenShown<QFileDialog>([&](QFileDialog& panel) {
            folder = panel.directory().absolutePath();
            name = NameField(panel);
            panel.reject();
        });
        char out[256] = "untouched";
        EXPECT_EQ(kesto_choose_file(1, "Export Layout", c.path.c_str(), out, sizeof out), 0) << c.path;
        EXPECT_STREQ(out, "");
        if (!c.folder.isEmpty()) {
            EXPECT_EQ(folder, c.folder) << c.path;
        }
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(ServicesTest, ASavePanelReplacesAnExistingFileOnlyWhenTheUserSaysSo) {
    const test_support::TempDir folder;
    const std::string existing = (folder.path() / "desk.json").string();
    std::ofstream(existing) << "{}";
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        WhenShown<QFileDialog>([answer](QFileDialog& panel) {
            WhenShown<QMessageBox>([answer](QMessageBox& question) { question.button(answer)->click(); });
            Accept(panel);
            // Refused: the panel is still up.
            if (panel.isVisible()) panel.reject();
        });
        char out[512];
        const int32_t result = kesto_choose_file(1, nullptr, existing.c_str(), out, sizeof out);
        if (answer == QMessageBox::No) {
            EXPECT_EQ(result, 0);
            EXPECT_STREQ(out, "");
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(std::string(out), existing);
        }
    }
}

TEST_F(ServicesTest, AChosenPathMustFitWithItsTerminator) {
    const test_support::TempDir folder;
    const std::string chosen = (folder.path() / "new.json").string();
    for (const std::size_t capacity : {chosen.size(), chosen.size() + 1}) {
        WhenShown<QFileDialog>([](QFileDialog& panel) { Accept(panel); });
        std::vector<char> out(capacity, 'x');
        const int32_t result = kesto_choose_file(1, "Export", chosen.c_str(), out.data(), out.size());
        EXPECT_EQ(result, capacity > chosen.size() ? 1 : -1) << capacity;
        EXPECT_EQ(std::string(out.data()), capacity > chosen.size() ? chosen : "") << capacity;
    }
    char none[1];
    EXPECT_EQ(kesto_choose_file(0, nullptr, nullptr, none, 0), -1);
    EXPECT_EQ(kesto_choose_file(0, nullptr, nullptr, nullptr, 8), -1);
}

TEST_F(ServicesTest, AnOpenPanelAcceptsOneJsonFile) {
    const test_support::TempDir folder;
    const std::string file = (folder.path() / "desk.json").string();
    std::ofstream(file) << "{}";
    QFileDialog::FileMode mode{};
    WhenShown<QFileDialog>([&](QFileDialog& panel) {
        mode = panel.fileMode();
        panel.selectFile(QString::fromStdString(file));
        Accept(panel);
    });
    char out[512];
    EXPECT_EQ(kesto_choose_file(0, "Import Layout", folder.path().c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), file);
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
}

TEST(AccessibilitySummary, NamesTheCanvasBeingDrawnElseTheActiveOne) {
    fake::ResetCore();
    fake::TestWindow window;
    kesto::KestoCanvas& workspace = window.addCanvas(3, QRect(0, 0, 400, 300));
    kesto::KestoCanvas& watchlist = window.addCanvas(4, QRect(400, 0, 200, 300));
    fake::core().frames[4] = [] { kesto_panel_summary(nullptr, "12 rows", 0); };
    watchlist.render();
    EXPECT_EQ(watchlist.accessibleName(), "Terminal panel");
    EXPECT_EQ(watchlist.accessibleDescription(), "12 rows");

    kesto_chart_summary("AAPL 1D candles");
    EXPECT_EQ(workspace.accessibleName(), "Interactive price chart");
    EXPECT_EQ(workspace.accessibleDescription(), "AAPL 1D candles");
}

TEST(AccessibilitySummary, ReadsCanvasesAndLeavesOtherObjectsToQt) {
    fake::ResetCore();
    QObject plain;
    EXPECT_FALSE(kesto::IsCanvas(&plain));
    EXPECT_FALSE(kesto::IsCanvas(nullptr));
    const QAccessible::Role chartRole = [] {
        fake::TestWindow window;
        kesto::KestoCanvas& workspace = window.addCanvas(3, QRect(0, 0, 400, 300));
        EXPECT_TRUE(kesto::IsCanvas(&workspace));
        kesto_chart_summary("AAPL 1D candles");
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&workspace);
        EXPECT_EQ(read->text(QAccessible::Value), "AAPL 1D candles");
        return read->role();
    }();
    EXPECT_EQ(chartRole, QAccessible::Graphic);
    QWidget other;
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&other)->role(), QAccessible::Client);
}

} // namespace

#include "files_links_test.moc"
