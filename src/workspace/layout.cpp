// Geometry of the docked tree: a split gives its first child `ratio` of its extent less the gap,
// the gap itself is the divider, and the second child takes the rest.
#include "workspace/workspace.hpp"

#include <algorithm>
#include <cmath>

namespace workspace {
namespace {

class Layouter {
public:
    Layouter(const Tree& tree, double gap, Layout& out) : tree_(tree), gap_(gap), out_(out) {}

    // Recursion is bounded by maxTreeDepth.
    void place(NodeIndex at, ui::Rect area) {
        if (const TabGroup* g = tree_.group(at)) {
            out_.groups.push_back({at, area, 1, g->panes, g->panes.at(g->active)});
            return;
        }
        const Split& s = *tree_.split(at);
        const bool row = s.direction == Direction::row;
        const double extent = row ? area.w : area.h;
        const double gap = std::min(gap_, extent);
        const double span = extent - gap;
        const double first = span * s.ratio;
        ui::Rect a = area, divider = area, b = area;
        if (row) {
            a.w = first;
            divider.x = area.x + first;
            divider.w = gap;
            b.x = divider.x + gap;
            b.w = span - first;
        } else {
            a.h = first;
            divider.y = area.y + first;
            divider.h = gap;
            b.y = divider.y + gap;
            b.h = span - first;
        }
        out_.dividers.push_back({at, s.direction, divider, span});
        place(s.first, a);
        place(s.second, b);
    }

private:
    const Tree& tree_;
    double gap_;
    Layout& out_;
};

} // namespace

Result<Layout> Workspace::layout(ui::Rect area, double gap) const {
    if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.w) ||
        !std::isfinite(area.h) || !std::isfinite(gap))
        return base::fail(Error::InvalidInput);
    area.w = std::max(area.w, 0.0);
    area.h = std::max(area.h, 0.0);

    Layout out;
    if (const std::optional<NodeIndex> root = tree_.root())
        Layouter{tree_, std::max(gap, 0.0), out}.place(*root, area);
    for (const Pane& p : panes_) {
        if (p.floating) out.floating.push_back({p.id, p.frame});
    }
    return out;
}

} // namespace workspace
