#include "platform/kesto/controls_tokens.hpp"

#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "platform/kesto/controls_registry.hpp"

#include <QRandomGenerator>

#include <limits>

namespace kesto {

std::uint64_t NextToken(std::uint64_t previous) {
    return previous == 0 || previous == std::numeric_limits<std::uint64_t>::max() ? 1 : previous + 1;
}

namespace {

// Tokens start from a random point so that one run's tokens mean nothing in the next.
std::uint64_t IssueToken() {
    static std::uint64_t nextToken = QRandomGenerator::system()->generate64();
    nextToken = NextToken(nextToken);
    return nextToken;
}

} // namespace

} // namespace kesto

using namespace kesto;

extern "C" std::uint64_t kesto_control_token(std::int32_t surface, std::int32_t action,
                                             std::uint64_t context) {
    NativeControl* control = VisibleControl(surface, action);
    if (!control) return 0;
    ControlIdentity identity{
        .context = context,
        .generation = qiv_workspace_generation(),
        .surface = surface,
        .action = action,
        .label = control->label(),
        .tooltip = control->tooltip(),
        .menu = control->menuIdentity(),
        .items = control->items(),
    };
    TokenEntry& entry = control->tokens[action];
    if (entry.token == 0 || entry.identity != identity) {
        entry.identity = std::move(identity);
        entry.token = IssueToken();
    }
    return entry.token;
}
