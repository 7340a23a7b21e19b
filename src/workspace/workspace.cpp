#include "workspace/workspace.hpp"

#include <algorithm>

namespace workspace {

const Pane* Workspace::pane(PaneId id) const {
    const auto found = std::find_if(panes_.begin(), panes_.end(), [id](const Pane& p) { return p.id == id; });
    return found == panes_.end() ? nullptr : &*found;
}

Pane* Workspace::pane(PaneId id) { return const_cast<Pane*>(std::as_const(*this).pane(id)); }

const Pane* Workspace::focusedPane() const { return focused_ ? pane(*focused_) : nullptr; }

Pane* Workspace::focusedPane() { return focused_ ? pane(*focused_) : nullptr; }

std::optional<PaneId> Workspace::firstDocked() const {
    const std::optional<NodeIndex> root = tree_.root();
    if (!root) return std::nullopt;
    // The first group in pre-order is reached through first children alone.
    NodeIndex at = *root;
    while (const Split* s = tree_.split(at)) at = s->first;
    const TabGroup* g = tree_.group(at);
    if (!g || g->panes.empty()) return std::nullopt;
    return g->panes.front();
}

Result<void> Workspace::setName(std::string_view name) {
    if (!plainText(name, maxNameBytes)) return base::fail(Error::InvalidName);
    name_ = name;
    return {};
}

Result<PaneId> Workspace::add(PaneKind kind, std::string_view symbol, DockZone zone,
                              std::optional<PaneId> target) {
    if (nextPaneId_ > maxPaneId) return base::fail(Error::PaneIdLimit);
    Pane fresh{.id = nextPaneId_, .kind = kind};
    if (!symbol.empty()) TRY(fresh.setSymbol(symbol));

    Tree next = tree_;
    if (target) {
        const Pane* anchor = pane(*target);
        if (!anchor) return base::fail(Error::UnknownPane);
        if (anchor->floating) return base::fail(Error::PaneNotDocked);
    } else if (const Pane* focused = focusedPane(); focused && !focused->floating) {
        target = focused->id;
    } else {
        target = firstDocked();
    }
    if (target) {
        TRY(next.dock(*next.groupOf(*target), fresh.id, zone));
    } else {
        next.plant(fresh.id);
    }

    const PaneId id = fresh.id;
    panes_.push_back(std::move(fresh));
    tree_ = std::move(next);
    ++nextPaneId_;
    preset_.reset();
    focus(id);
    return id;
}

Result<void> Workspace::close(PaneId id) {
    if (!pane(id)) return base::fail(Error::UnknownPane);
    std::vector<PaneId> siblings;
    if (const std::optional<NodeIndex> from = tree_.groupOf(id)) {
        siblings = tree_.group(*from)->panes;
        std::erase(siblings, id);
    }
    tree_.remove(id);
    std::erase_if(panes_, [id](const Pane& p) { return p.id == id; });
    preset_.reset();
    if (focused_ != id) return {};

    focused_.reset();
    std::optional<PaneId> successor;
    if (!siblings.empty()) {
        const TabGroup* g = tree_.group(*tree_.groupOf(siblings.front()));
        successor = g->panes[g->active];
    } else if (const std::optional<PaneId> docked = firstDocked()) {
        successor = docked;
    } else if (!panes_.empty()) {
        successor = panes_.front().id;
    }
    if (successor) focus(*successor);
    return {};
}

bool Workspace::focus(PaneId id) {
    if (!pane(id)) return false;
    tree_.activate(id);
    focused_ = id;
    return true;
}

Result<void> Workspace::dock(PaneId id, PaneId target, DockZone zone) {
    if (!pane(id)) return base::fail(Error::UnknownPane);
    const Pane* anchor = pane(target);
    if (!anchor) return base::fail(Error::UnknownPane);
    if (id == target) return {};
    if (anchor->floating) return base::fail(Error::PaneNotDocked);

    // Detaching can collapse a split and renumber nodes, so the target is looked up afterwards.
    Tree next = tree_;
    next.remove(id);
    TRY(next.dock(*next.groupOf(target), id, zone));
    tree_ = std::move(next);
    pane(id)->floating = false;
    preset_.reset();
    focus(id);
    return {};
}

Result<void> Workspace::dockAtEdge(PaneId id, DockZone zone) {
    Pane* p = pane(id);
    if (!p) return base::fail(Error::UnknownPane);
    Tree next = tree_;
    next.remove(id);
    if (next.empty() || zone == DockZone::center) {
        if (next.empty()) {
            next.plant(id);
        } else {
            next.addTab(*next.groupOf(next.panesInOrder().front()), id);
        }
    } else {
        TRY(next.dock(*next.root(), id, zone));
    }
    tree_ = std::move(next);
    p->floating = false;
    preset_.reset();
    focus(id);
    return {};
}

Result<void> Workspace::dockBack(PaneId id) {
    Pane* p = pane(id);
    if (!p) return base::fail(Error::UnknownPane);
    if (!p->floating) return {};
    if (const std::optional<PaneId> first = firstDocked()) {
        tree_.addTab(*tree_.groupOf(*first), id);
    } else {
        tree_.plant(id);
    }
    p->floating = false;
    preset_.reset();
    return {};
}

Result<void> Workspace::popOut(PaneId id) {
    Pane* p = pane(id);
    if (!p) return base::fail(Error::UnknownPane);
    if (p->floating) return {};
    removeFromTree(id);
    p->floating = true;
    return {};
}

bool Workspace::removeFromTree(PaneId id) {
    const bool left = tree_.remove(id);
    preset_.reset();
    return left;
}

Result<void> Workspace::moveTab(PaneId id, std::size_t index) {
    if (!pane(id)) return base::fail(Error::UnknownPane);
    return tree_.moveTab(id, index);
}

Result<void> Workspace::setRatio(NodeIndex split, double ratio) { return tree_.setRatio(split, ratio); }

Result<void> Workspace::equalize(NodeIndex split) { return tree_.equalize(split); }

Result<void> Workspace::setFrame(PaneId id, Frame frame) {
    Pane* p = pane(id);
    if (!p) return base::fail(Error::UnknownPane);
    if (!frame.valid()) return base::fail(Error::InvalidFrame);
    p->frame = frame;
    return {};
}

Result<void> Workspace::setLink(PaneId id, std::optional<LinkGroup> group) {
    Pane* p = pane(id);
    if (!p) return base::fail(Error::UnknownPane);
    p->link = group;
    return {};
}

Result<void> Workspace::setSymbol(PaneId id, std::string_view symbol) {
    Pane* p = pane(id);
    if (!p) return base::fail(Error::UnknownPane);
    TRY(p->setSymbol(symbol));
    if (!p->link) return {};
    for (Pane& other : panes_) {
        if (other.id != id && other.link == p->link && kindInfo(other.kind).showsSecurity)
            other.symbol = p->symbol;
    }
    return {};
}

} // namespace workspace
