// qiv-mcp: the agent bridge. An MCP host starts it with the conversation on standard input and
// output; each tool call is checked here and relayed to the running application.
#include "mcp/app_socket.hpp"
#include "mcp/contract.hpp"
#include "mcp/host.hpp"
#include "mcp/session.hpp"

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main() {
    // A closed output or socket then fails the write instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    const auto contract = mcp::contract::load(mcp::contract::builtInDocument());
    if (!contract) {
        std::fputs("qiv-mcp: failed to initialize runtime\n", stderr);
        return 1;
    }
    mcp::session::Handler handler(*contract, [](std::string_view request) {
        return mcp::app_socket::call(mcp::app_socket::path(mcp::app_socket::Environment::current()), request);
    });
    return static_cast<int>(mcp::host::run(handler, STDIN_FILENO, STDOUT_FILENO));
}
