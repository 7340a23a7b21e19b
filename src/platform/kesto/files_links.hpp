// Small services the core asks for: the open and save panel for layout files, showing a folder in
// the file browser, opening web links (https only), the clipboard, and the agent set-up text that
// tells an agent how to start the qiv-mcp bridge beside this program.
#pragma once

#include <QUrl>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesto {

inline constexpr std::size_t maxClipboardBytes = 1'048'576;

// The link as the browser gets it: an https URL with a host. None for any other scheme or text.
std::optional<QUrl> OpenableLink(std::string_view text);

// The bridge program beside the running one, when it is an executable file.
std::optional<std::string> BridgeToolPath();

// The text an agent is given: what to do, an empty line, and the MCP configuration that starts the
// bridge and, when the socket path is absolute, points it at the socket. None when a path is not
// UTF-8 (JSON could not carry it).
std::optional<std::string> AgentSetupText(std::string_view bridge, std::string_view socket);

} // namespace kesto
