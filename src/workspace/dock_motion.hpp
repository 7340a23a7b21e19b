// The shape of the docked tree as a fingerprint, so the dock animation can tell when the set of
// groups or their arrangement changed. Ratios, tab order and active tabs do not count.
#pragma once

#include "base/hash.hpp"
#include "base/result.hpp"
#include "workspace/tree.hpp"

namespace workspace::dock_motion {

// Feeds the node kinds, split directions and group members (as sets) of the tree below the node
// into the hasher. `InvalidTree` for an index outside the pool or a node reached twice,
// `NestingTooDeep` below maxTreeDepth.
base::Result<void> hashNode(const Tree& tree, NodeIndex node, base::Hasher& hasher);

} // namespace workspace::dock_motion
