// The one check of the workspace's invariants (listed in workspace.hpp). It walks the tree with
// its own stack, so a hostile document cannot exhaust the call stack.
#include "workspace/workspace.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace workspace {
namespace {

bool isObjectOrAbsent(const std::optional<json::Value>& record) { return !record || record->isObject(); }

Result<void> checkPane(const Pane& p) {
    if (p.id == 0 || p.id > maxPaneId) return base::fail(Error::InvalidPaneId);
    if (!plainText(p.symbol, maxSymbolBytes) || base::ascii::trim(p.symbol).size() != p.symbol.size())
        return base::fail(Error::InvalidSymbol);
    if (!plainText(p.title, maxTitleBytes) || !plainText(p.query, maxQueryBytes))
        return base::fail(Error::InvalidQuery);
    if (p.range > maxRange) return base::fail(Error::InvalidRange);
    if (!p.frame.valid()) return base::fail(Error::InvalidFrame);
    for (const auto* record : {&p.chart, &p.congress, &p.market, &p.live_markets, &p.portfolio}) {
        if (!isObjectOrAbsent(*record)) return base::fail(Error::InvalidPanePreferences);
    }
    return {};
}

// Where each docked pane was found, by pane index.
Result<void> checkTree(const Tree& tree, const std::vector<Pane>& panes,
                       const std::unordered_map<PaneId, std::size_t>& byId) {
    const std::vector<Node>& nodes = tree.nodes();
    if (!tree.root()) {
        if (!nodes.empty()) return base::fail(Error::InvalidTree);
        for (const Pane& p : panes) {
            if (!p.floating) return base::fail(Error::InvalidTree);
        }
        return {};
    }

    std::vector<bool> reached(nodes.size(), false);
    std::vector<bool> docked(panes.size(), false);
    std::size_t reachedCount = 0;
    std::vector<std::pair<NodeIndex, std::size_t>> stack{{*tree.root(), 1}};
    while (!stack.empty()) {
        const auto [at, depth] = stack.back();
        stack.pop_back();
        if (at >= nodes.size() || reached[at]) return base::fail(Error::InvalidTree);
        if (depth > maxTreeDepth) return base::fail(Error::NestingTooDeep);
        reached[at] = true;
        ++reachedCount;

        if (const Split* s = tree.split(at)) {
            if (!(s->ratio >= minRatio && s->ratio <= maxRatio)) return base::fail(Error::InvalidRatio);
            stack.emplace_back(s->second, depth + 1);
            stack.emplace_back(s->first, depth + 1);
            continue;
        }
        const TabGroup& g = *tree.group(at);
        if (g.panes.empty() || g.active >= g.panes.size()) return base::fail(Error::InvalidTree);
        for (const PaneId id : g.panes) {
            const auto found = byId.find(id);
            if (found == byId.end()) return base::fail(Error::UnknownPane);
            if (docked[found->second] || panes[found->second].floating) return base::fail(Error::InvalidTree);
            docked[found->second] = true;
        }
    }
    if (reachedCount != nodes.size()) return base::fail(Error::InvalidTree);
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (!panes[i].floating && !docked[i]) return base::fail(Error::InvalidTree);
    }
    return {};
}

} // namespace

Result<void> check(const Workspace& workspace) {
    if (!plainText(workspace.name_, maxNameBytes)) return base::fail(Error::InvalidName);

    std::unordered_map<PaneId, std::size_t> byId;
    byId.reserve(workspace.panes_.size());
    PaneId highest = 0;
    for (std::size_t i = 0; i < workspace.panes_.size(); ++i) {
        const Pane& p = workspace.panes_[i];
        TRY(checkPane(p));
        if (!byId.emplace(p.id, i).second) return base::fail(Error::DuplicatePaneId);
        highest = std::max(highest, p.id);
    }
    if (workspace.nextPaneId_ <= highest || workspace.nextPaneId_ == 0 ||
        workspace.nextPaneId_ > maxPaneId + 1)
        return base::fail(Error::InvalidPaneId);
    if (workspace.focused_ && !byId.contains(*workspace.focused_)) return base::fail(Error::UnknownPane);
    return checkTree(workspace.tree_, workspace.panes_, byId);
}

} // namespace workspace
