#include "workspace/dock_motion.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace workspace::dock_motion {
namespace {

// Written ahead of each node's contents.
constexpr std::uint64_t groupTag = 1;
constexpr std::uint64_t splitTag = 2;

} // namespace

base::Result<void> hashNode(const Tree& tree, NodeIndex node, base::Hasher& hasher) {
    std::vector<bool> seen(tree.nodes().size(), false);
    std::vector<std::pair<NodeIndex, std::size_t>> stack{{node, 1}};
    std::vector<PaneId> members;
    while (!stack.empty()) {
        const auto [at, depth] = stack.back();
        stack.pop_back();
        if (at >= seen.size() || seen[at]) return base::fail(base::Error::InvalidTree);
        if (depth > maxTreeDepth) return base::fail(base::Error::NestingTooDeep);
        seen[at] = true;
        if (const Split* s = tree.split(at)) {
            hasher.u64(splitTag);
            hasher.u64(static_cast<std::uint64_t>(s->direction));
            stack.emplace_back(s->second, depth + 1);
            stack.emplace_back(s->first, depth + 1);
            continue;
        }
        const TabGroup& g = *tree.group(at);
        members = g.panes;
        std::sort(members.begin(), members.end());
        hasher.u64(groupTag);
        hasher.u64(members.size());
        for (const PaneId id : members) hasher.u64(id);
    }
    return {};
}

} // namespace workspace::dock_motion
