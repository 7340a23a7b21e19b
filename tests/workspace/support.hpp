// Helpers of the workspace tests: a matcher for named errors and a one-line picture of the tree.
#pragma once

#include "base/error.hpp"
#include "workspace/workspace.hpp"

#include <gmock/gmock.h>

#include <string>

namespace workspace_test {

MATCHER_P(FailsWith, error, "fails with " + std::string{base::errorName(error)}) {
    if (arg) {
        *result_listener << "succeeded";
        return false;
    }
    *result_listener << "failed with " << base::errorName(arg.error());
    return arg.error() == error;
}

// "row([1*], col([2* 3], [4*]))": groups list their panes in tab order with the active one
// starred; splits name their direction. An empty tree is "-".
inline std::string shape(const workspace::Tree& tree, workspace::NodeIndex at) {
    if (const workspace::TabGroup* g = tree.group(at)) {
        std::string out = "[";
        for (std::size_t i = 0; i < g->panes.size(); ++i) {
            if (i > 0) out += ' ';
            out += std::to_string(g->panes[i]);
            if (i == g->active) out += '*';
        }
        return out + "]";
    }
    const workspace::Split& s = *tree.split(at);
    return std::string{s.direction == workspace::Direction::row ? "row(" : "col("} + shape(tree, s.first) +
           ", " + shape(tree, s.second) + ")";
}

inline std::string shape(const workspace::Workspace& ws) {
    return ws.tree().root() ? shape(ws.tree(), *ws.tree().root()) : "-";
}

} // namespace workspace_test
