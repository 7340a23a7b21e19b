// The grid presets: the shapes of their trees and how the docked panes fill them.
#include "workspace/workspace.hpp"

#include <algorithm>
#include <array>

namespace workspace {
namespace {

constexpr double half = 0.5;
constexpr double third = 1.0 / 3.0;

struct PresetName {
    std::string_view text;
    Preset preset;
    std::size_t cells;
};

constexpr std::array<PresetName, 6> presetNames = {{
    {"1", Preset::one, 1},
    {"2", Preset::two, 2},
    {"2H", Preset::two_rows, 2},
    {"3", Preset::three, 3},
    {"4", Preset::four, 4},
    {"6", Preset::six, 6},
}};

// Emits nodes in pre-order, so the tree it makes needs no renumbering.
class ShapeBuilder {
public:
    explicit ShapeBuilder(std::vector<TabGroup> cells) : cells_(std::move(cells)) {}

    NodeIndex cell(std::size_t index) {
        nodes_.emplace_back(std::move(cells_.at(index)));
        return nodes_.size() - 1;
    }

    template <typename First, typename Second>
    NodeIndex split(Direction direction, double ratio, First first, Second second) {
        const NodeIndex at = nodes_.size();
        nodes_.emplace_back(Split{direction, ratio, 0, 0});
        const NodeIndex a = first();
        const NodeIndex b = second();
        nodes_[at] = Split{direction, ratio, a, b};
        return at;
    }

    Tree finish() { return Tree{std::move(nodes_), 0}; }

private:
    std::vector<TabGroup> cells_;
    std::vector<Node> nodes_;
};

Tree shape(Preset preset, std::vector<TabGroup> cells) {
    ShapeBuilder b{std::move(cells)};
    auto cell = [&b](std::size_t i) { return [&b, i] { return b.cell(i); }; };
    // Three cells side by side, starting at cell i.
    auto threeAcross = [&b, &cell](std::size_t i) {
        return [&b, &cell, i] {
            return b.split(Direction::row, third, cell(i), [&b, &cell, i] {
                return b.split(Direction::row, half, cell(i + 1), cell(i + 2));
            });
        };
    };
    switch (preset) {
    case Preset::one:
        b.cell(0);
        break;
    case Preset::two:
        b.split(Direction::row, half, cell(0), cell(1));
        break;
    case Preset::two_rows:
        b.split(Direction::column, half, cell(0), cell(1));
        break;
    case Preset::three:
        b.split(Direction::row, half, cell(0),
                [&] { return b.split(Direction::column, half, cell(1), cell(2)); });
        break;
    case Preset::four:
        b.split(
            Direction::column, half, [&] { return b.split(Direction::row, half, cell(0), cell(1)); },
            [&] { return b.split(Direction::row, half, cell(2), cell(3)); });
        break;
    case Preset::six:
        b.split(Direction::column, half, threeAcross(0), threeAcross(3));
        break;
    }
    return b.finish();
}

} // namespace

std::optional<Preset> presetFromText(std::string_view text) {
    for (const PresetName& name : presetNames) {
        if (name.text == text) return name.preset;
    }
    return std::nullopt;
}

std::size_t cellCount(Preset preset) {
    for (const PresetName& name : presetNames) {
        if (name.preset == preset) return name.cells;
    }
    return 1;
}

namespace {

// A pane that waits behind another tab, taken out of its group; the first in tree and tab order.
std::optional<PaneId> takeHidden(std::vector<TabGroup>& groups) {
    for (TabGroup& g : groups) {
        for (std::size_t i = 0; i < g.panes.size(); ++i) {
            if (i == g.active) continue;
            const PaneId id = g.panes[i];
            g.panes.erase(g.panes.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < g.active) --g.active;
            return id;
        }
    }
    return std::nullopt;
}

} // namespace

Result<void> Workspace::applyPreset(Preset preset, std::span<const std::string> symbols) {
    const std::size_t cells = cellCount(preset);
    // Each group keeps its cell, in tree order; those beyond the last cell join it as tabs.
    std::vector<TabGroup> groups = tree_.groupsInOrder();
    if (groups.size() > cells) {
        TabGroup& last = groups[cells - 1];
        for (std::size_t i = cells; i < groups.size(); ++i)
            last.panes.insert(last.panes.end(), groups[i].panes.begin(), groups[i].panes.end());
        groups.resize(cells);
    }
    // A cell left over shows a pane that waited behind a tab before it gets a new chart.
    while (groups.size() < cells) {
        const std::optional<PaneId> hidden = takeHidden(groups);
        if (!hidden) break;
        groups.push_back(TabGroup{{*hidden}, 0});
    }

    // Everything that can fail is checked before anything changes.
    const std::size_t needed = cells - groups.size();
    if (needed > 0 && symbols.empty()) return base::fail(Error::InvalidInput);
    if (needed > maxPaneId + 1 - nextPaneId_) return base::fail(Error::PaneIdLimit);
    std::vector<Pane> fresh;
    for (std::size_t i = 0; i < needed; ++i) {
        Pane chart{.id = nextPaneId_ + i, .kind = PaneKind::chart};
        TRY(chart.setSymbol(symbols[i % symbols.size()]));
        groups.push_back(TabGroup{{chart.id}, 0});
        fresh.push_back(std::move(chart));
    }

    nextPaneId_ += needed;
    for (Pane& chart : fresh) panes_.push_back(std::move(chart));
    const PaneId first = groups.front().panes[groups.front().active];
    tree_ = shape(preset, std::move(groups));
    preset_ = preset;
    const Pane* focused = focused_ ? pane(*focused_) : nullptr;
    focus(focused && !focused->floating ? focused->id : first);
    return {};
}

} // namespace workspace
