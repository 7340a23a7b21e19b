#include "workspace/tree.hpp"

#include <algorithm>
#include <cmath>

namespace workspace {
namespace {

constexpr NodeIndex noNode = static_cast<NodeIndex>(-1);

bool before(DockZone zone) { return zone == DockZone::left || zone == DockZone::top; }

Direction directionOf(DockZone zone) {
    return zone == DockZone::left || zone == DockZone::right ? Direction::row : Direction::column;
}

} // namespace

const TabGroup* Tree::group(NodeIndex index) const {
    return index < nodes_.size() ? std::get_if<TabGroup>(&nodes_[index]) : nullptr;
}

const Split* Tree::split(NodeIndex index) const {
    return index < nodes_.size() ? std::get_if<Split>(&nodes_[index]) : nullptr;
}

std::optional<NodeIndex> Tree::groupOf(PaneId pane) const {
    for (NodeIndex i = 0; i < nodes_.size(); ++i) {
        const TabGroup* g = group(i);
        if (g && std::find(g->panes.begin(), g->panes.end(), pane) != g->panes.end()) return i;
    }
    return std::nullopt;
}

std::vector<std::optional<NodeIndex>> Tree::parents() const {
    std::vector<std::optional<NodeIndex>> up(nodes_.size());
    for (NodeIndex i = 0; i < nodes_.size(); ++i) {
        if (const Split* s = split(i)) {
            up[s->first] = i;
            up[s->second] = i;
        }
    }
    return up;
}

std::size_t Tree::depth(NodeIndex index) const {
    if (!root_ || index >= nodes_.size()) return 0;
    const auto up = parents();
    std::size_t levels = 1;
    for (std::optional<NodeIndex> at = up[index]; at; at = up[*at]) ++levels;
    return levels;
}

std::vector<TabGroup> Tree::groupsInOrder() const {
    std::vector<TabGroup> out;
    if (!root_) return out;
    std::vector<NodeIndex> stack{*root_};
    while (!stack.empty()) {
        const NodeIndex at = stack.back();
        stack.pop_back();
        if (const Split* s = split(at)) {
            stack.push_back(s->second);
            stack.push_back(s->first);
        } else if (const TabGroup* g = group(at)) {
            out.push_back(*g);
        }
    }
    return out;
}

std::vector<PaneId> Tree::panesInOrder() const {
    std::vector<PaneId> out;
    for (const TabGroup& g : groupsInOrder()) out.insert(out.end(), g.panes.begin(), g.panes.end());
    return out;
}

void Tree::plant(PaneId pane) {
    nodes_.assign(1, TabGroup{{pane}, 0});
    root_ = 0;
}

void Tree::addTab(NodeIndex group, PaneId pane) {
    TabGroup& g = std::get<TabGroup>(nodes_.at(group));
    g.panes.push_back(pane);
    g.active = g.panes.size() - 1;
}

Result<void> Tree::dock(NodeIndex node, PaneId pane, DockZone zone) {
    if (node >= nodes_.size()) return base::fail(Error::InvalidTree);
    if (zone == DockZone::center) {
        if (!group(node)) return base::fail(Error::InvalidTree);
        addTab(node, pane);
        return {};
    }
    // Every node below the split point moves one level down.
    std::size_t height = 0;
    std::vector<std::pair<NodeIndex, std::size_t>> stack{{node, 1}};
    while (!stack.empty()) {
        const auto [at, level] = stack.back();
        stack.pop_back();
        height = std::max(height, level);
        if (const Split* s = split(at)) {
            stack.emplace_back(s->first, level + 1);
            stack.emplace_back(s->second, level + 1);
        }
    }
    if (depth(node) + height > maxTreeDepth) return base::fail(Error::NestingTooDeep);

    const NodeIndex moved = nodes_.size();
    nodes_.push_back(std::move(nodes_[node]));
    const NodeIndex added = nodes_.size();
    nodes_.emplace_back(TabGroup{{pane}, 0});
    nodes_[node] = Split{directionOf(zone), 0.5, before(zone) ? added : moved, before(zone) ? moved : added};
    compact();
    return {};
}

bool Tree::remove(PaneId pane) {
    const std::optional<NodeIndex> at = groupOf(pane);
    if (!at) return root_.has_value();
    TabGroup& g = std::get<TabGroup>(nodes_[*at]);
    const auto position =
        static_cast<std::size_t>(std::find(g.panes.begin(), g.panes.end(), pane) - g.panes.begin());
    g.panes.erase(g.panes.begin() + static_cast<std::ptrdiff_t>(position));
    // The tab after the removed one becomes active, or the one before when it was the last.
    if (position < g.active || (g.active == g.panes.size() && g.active > 0)) --g.active;
    if (!g.panes.empty()) return true;

    if (*at == *root_) {
        nodes_.clear();
        root_.reset();
        return false;
    }
    const auto up = parents();
    const NodeIndex parent = *up[*at];
    const Split& s = std::get<Split>(nodes_[parent]);
    const NodeIndex sibling = s.first == *at ? s.second : s.first;
    if (const std::optional<NodeIndex> grand = up[parent]) {
        Split& g2 = std::get<Split>(nodes_[*grand]);
        (g2.first == parent ? g2.first : g2.second) = sibling;
    } else {
        root_ = sibling;
    }
    compact();
    return true;
}

bool Tree::activate(PaneId pane) {
    const std::optional<NodeIndex> at = groupOf(pane);
    if (!at) return false;
    TabGroup& g = std::get<TabGroup>(nodes_[*at]);
    g.active = static_cast<std::size_t>(std::find(g.panes.begin(), g.panes.end(), pane) - g.panes.begin());
    return true;
}

Result<void> Tree::moveTab(PaneId pane, std::size_t index) {
    const std::optional<NodeIndex> at = groupOf(pane);
    if (!at) return base::fail(Error::PaneNotDocked);
    TabGroup& g = std::get<TabGroup>(nodes_[*at]);
    if (index >= g.panes.size()) return base::fail(Error::InvalidIndex);
    const PaneId active = g.panes[g.active];
    g.panes.erase(std::find(g.panes.begin(), g.panes.end(), pane));
    g.panes.insert(g.panes.begin() + static_cast<std::ptrdiff_t>(index), pane);
    g.active = static_cast<std::size_t>(std::find(g.panes.begin(), g.panes.end(), active) - g.panes.begin());
    return {};
}

Result<void> Tree::setRatio(NodeIndex index, double ratio) {
    if (!split(index)) return base::fail(Error::InvalidSplit);
    if (!std::isfinite(ratio) || ratio < minRatio || ratio > maxRatio) return base::fail(Error::InvalidRatio);
    std::get<Split>(nodes_[index]).ratio = ratio;
    return {};
}

Result<void> Tree::equalize(NodeIndex index) {
    const Split* s = split(index);
    if (!s) return base::fail(Error::InvalidSplit);
    // Bounded by maxTreeDepth.
    auto along = [this, direction = s->direction](auto& self, NodeIndex at) -> double {
        const Split* inner = split(at);
        if (!inner || inner->direction != direction) return 1;
        return self(self, inner->first) + self(self, inner->second);
    };
    const double first = along(along, s->first);
    const double second = along(along, s->second);
    std::get<Split>(nodes_[index]).ratio = std::clamp(first / (first + second), minRatio, maxRatio);
    return {};
}

void Tree::compact() {
    if (!root_) {
        nodes_.clear();
        return;
    }
    std::vector<NodeIndex> order;
    std::vector<NodeIndex> stack{*root_};
    while (!stack.empty()) {
        const NodeIndex at = stack.back();
        stack.pop_back();
        order.push_back(at);
        if (const Split* s = split(at)) {
            stack.push_back(s->second);
            stack.push_back(s->first);
        }
    }
    std::vector<NodeIndex> renumbered(nodes_.size(), noNode);
    for (NodeIndex i = 0; i < order.size(); ++i) renumbered[order[i]] = i;

    std::vector<Node> compacted;
    compacted.reserve(order.size());
    for (const NodeIndex old : order) {
        Node node = std::move(nodes_[old]);
        if (Split* s = std::get_if<Split>(&node)) {
            s->first = renumbered[s->first];
            s->second = renumbered[s->second];
        }
        compacted.push_back(std::move(node));
    }
    nodes_ = std::move(compacted);
    root_ = 0;
}

} // namespace workspace
