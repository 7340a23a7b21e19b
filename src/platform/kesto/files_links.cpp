#include "platform/kesto/files_links.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/application.hpp"
#include "platform/kesto/controls_registry.hpp"
#include "platform/kesto/popouts.hpp"
#include "json/write.hpp"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>

#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace kesto {
namespace {

constexpr const char* bridgeName = "qiv-mcp";
constexpr const char* socketVariable = "QIV_KESTO_SOCKET";
constexpr const char* defaultFileName = "workspace.json";
constexpr const char* agentMessage =
    "Connect to my running qiv desktop app using its bundled stdio MCP server. Add the following "
    "configuration to this agent app's MCP settings (adapt the settings format if needed), then "
    "initialize, discover tools, and call terminal_state to confirm the connection. Keep qiv open. No "
    "Python, Node, developer tools or source checkout is needed. If you cannot configure MCP here, show "
    "me where to paste this configuration. For this connection check, use read-only tools only; do not "
    "place trades, change wallet authorization, or run commands or actions that modify my workspace.";

// A text argument: null and text that is not UTF-8 count as missing.
std::optional<QString> Text(const char* text) {
    if (!text || !base::utf8::valid(text)) return std::nullopt;
    return QString::fromUtf8(text);
}

int32_t Answer(bool done) { return done ? 1 : 0; }

bool Copy(std::string_view text) {
    EnsureApplication();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    clipboard->clear();
    clipboard->setText(FromUtf8(text));
    return true;
}

QWidget* PanelParent() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return MainWindow();
}

// The panel for one JSON file. A save panel asks before an existing file may be chosen, so no
// file is replaced without the user's word.
void SetUpPanel(QFileDialog& panel, bool save, const std::optional<QString>& title,
                const std::optional<QString>& path) {
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    panel.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    panel.setNameFilter(QStringLiteral("JSON (*.json)"));
    panel.setDefaultSuffix(QStringLiteral("json"));
    if (title && !title->isEmpty()) panel.setWindowTitle(PlainWindowTitle(*title));
    const QString given = path ? QDir::cleanPath(*path) : QString();
    if (QDir::isAbsolutePath(given)) {
        const QFileInfo info(given);
        panel.setDirectory(info.isDir() ? given : info.absolutePath());
    }
    if (save) {
        const QString name = QFileInfo(given).fileName();
        panel.selectFile(name.isEmpty() ? QString::fromUtf8(defaultFileName) : name);
    }
}

} // namespace

std::optional<QUrl> OpenableLink(std::string_view text) {
    if (!base::utf8::valid(text)) return std::nullopt;
    QUrl url(FromUtf8(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<std::string> BridgeToolPath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const std::filesystem::path bridge = program.parent_path() / bridgeName;
    if (!std::filesystem::is_regular_file(bridge, error) || ::access(bridge.c_str(), X_OK) != 0)
        return std::nullopt;
    return bridge.string();
}

std::optional<std::string> AgentSetupText(std::string_view bridge, std::string_view socket) {
    const bool withSocket = socket.starts_with('/');
    if (!base::utf8::valid(bridge) || (withSocket && !base::utf8::valid(socket))) return std::nullopt;
    json::Writer out(json::Layout::indented);
    out.beginObject();
    out.key("mcpServers");
    out.beginObject();
    out.key("qiv");
    out.beginObject();
    out.member("command", bridge);
    out.key("args");
    out.beginArray();
    out.endArray();
    if (withSocket) {
        out.key("env");
        out.beginObject();
        out.member(socketVariable, socket);
        out.endObject();
    }
    out.endObject();
    out.endObject();
    out.endObject();
    return std::string{agentMessage} + "\n\n" + out.take();
}

} // namespace kesto

// ---- The C interface ---------------------------------------------------------------------------

using namespace kesto;

extern "C" int32_t kesto_choose_file(int32_t save, const char* title, const char* path, char* out,
                                     size_t capacity) {
    if (!out || capacity == 0) return -1;
    out[0] = '\0';
    EnsureApplication();
    QFileDialog panel(PanelParent());
    SetUpPanel(panel, save != 0, Text(title), Text(path));
    if (panel.exec() != QDialog::Accepted) return 0;
    const QStringList chosen = panel.selectedFiles();
    const QByteArray utf8 = chosen.isEmpty() ? QByteArray() : chosen.front().toUtf8();
    // The terminating NUL needs a byte of its own.
    if (utf8.isEmpty() || static_cast<std::size_t>(utf8.size()) >= capacity) return -1;
    std::memcpy(out, utf8.constData(), static_cast<std::size_t>(utf8.size()));
    out[utf8.size()] = '\0';
    return 1;
}

extern "C" int32_t kesto_open_folder(const char* path) {
    const std::optional<QString> folder = Text(path);
    if (!folder || !QDir::isAbsolutePath(*folder) || !QFileInfo(*folder).isDir()) return 0;
    EnsureApplication();
    return Answer(QDesktopServices::openUrl(QUrl::fromLocalFile(*folder)));
}

extern "C" int32_t kesto_open_url(const char* url) {
    if (!url) return 0;
    const std::optional<QUrl> link = OpenableLink(url);
    if (!link) return 0;
    EnsureApplication();
    return Answer(QDesktopServices::openUrl(*link));
}

extern "C" int32_t kesto_copy_text(const char* text) {
    if (!text) return 0;
    const std::size_t length = strnlen(text, maxClipboardBytes + 1);
    if (length > maxClipboardBytes) return 0;
    const std::string_view copied{text, length};
    if (!base::utf8::valid(copied)) return 0;
    return Answer(Copy(copied));
}

extern "C" int32_t kesto_copy_agent_prompt(void) {
    const std::optional<std::string> bridge = BridgeToolPath();
    if (!bridge) return 0;
    const char* socket = kesto_rpc_path();
    const std::optional<std::string> text = AgentSetupText(*bridge, socket ? socket : "");
    if (!text || text->size() > maxClipboardBytes) return 0;
    return Answer(Copy(*text));
}
