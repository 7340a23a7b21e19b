// Random sequences of every structural operation: after each one the invariants hold, no pane is
// lost, a failed operation has changed nothing, and the document reads back to the same text.
#include "workspace/workspace.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using workspace::DockZone;
using workspace::PaneId;
using workspace::Workspace;

constexpr int stepsPerSeed = 2500;
constexpr std::size_t crowded = 40;
constexpr int roundTripEvery = 25;

class RandomSession {
public:
    explicit RandomSession(std::uint64_t seed) : rng_(seed) {}

    // Runs one operation; returns its name and its outcome (true for operations that cannot fail).
    std::pair<const char*, bool> step() {
        using Op = std::pair<const char*, std::function<bool()>>;
        const std::array<Op, 13> ops = {{
            {"add", [&] { return add(); }},
            {"close", [&] { return bool(ws.close(anyPane())); }},
            {"dock", [&] { return bool(ws.dock(anyPane(), anyPane(), zone())); }},
            {"popOut", [&] { return bool(ws.popOut(anyPane())); }},
            {"dockBack", [&] { return bool(ws.dockBack(anyPane())); }},
            {"setRatio", [&] { return bool(ws.setRatio(anyNode(), real(0, 1))); }},
            {"equalize", [&] { return bool(ws.equalize(anyNode())); }},
            {"moveTab", [&] { return bool(ws.moveTab(anyPane(), number(0, 4))); }},
            {"focus", [&] { return ws.focus(anyPane()); }},
            {"link", [&] { return link(); }},
            {"symbol", [&] { return bool(ws.setSymbol(anyPane(), number(0, 5) ? "ETHUSD" : " ")); }},
            {"preset", [&] { return preset(); }},
            {"frame", [&] { return frame(); }},
        }};
        const Op& op = ws.panes().size() > crowded ? ops[1] : ops[number(0, ops.size() - 1)];
        return {op.first, op.second()};
    }

    Workspace ws{"Random"};

private:
    std::size_t number(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>{low, high}(rng_);
    }
    double real(double low, double high) { return std::uniform_real_distribution<double>{low, high}(rng_); }

    // An existing pane mostly, now and then an unknown id.
    PaneId anyPane() {
        if (ws.panes().empty() || number(0, 19) == 0) return ws.nextPaneId() + 7;
        return ws.panes()[number(0, ws.panes().size() - 1)].id;
    }
    workspace::NodeIndex anyNode() { return number(0, ws.tree().nodes().size() + 1); }
    DockZone zone() { return static_cast<DockZone>(number(0, 4)); }

    bool add() {
        const auto kind = static_cast<workspace::PaneKind>(number(0, workspace::paneKindCount - 1));
        const std::optional<PaneId> target = number(0, 1) ? std::optional<PaneId>{anyPane()} : std::nullopt;
        return bool(ws.add(kind, number(0, 1) ? "BTCUSD" : "", zone(), target));
    }

    bool link() {
        const std::size_t group = number(0, 5);
        return bool(ws.setLink(
            anyPane(), group == 5 ? std::nullopt : std::optional{static_cast<workspace::LinkGroup>(group)}));
    }

    bool preset() {
        const std::vector<std::string> pool = {"AAA", "BBB", "CCC"};
        const std::vector<std::string> symbols(pool.begin(), pool.begin() + static_cast<long>(number(0, 3)));
        return bool(ws.applyPreset(static_cast<workspace::Preset>(number(0, 5)), symbols));
    }

    bool frame() {
        const workspace::Frame f{real(-120000, 120000), real(-120000, 120000), real(200, 11000),
                                 real(200, 11000)};
        return bool(ws.setFrame(anyPane(), f));
    }

    std::mt19937_64 rng_;
};

std::set<PaneId> ids(const Workspace& ws) {
    std::set<PaneId> out;
    for (const workspace::Pane& p : ws.panes()) out.insert(p.id);
    return out;
}

TEST(WorkspaceRandom, KeepsItsInvariantsThroughRandomOperations) {
    for (const std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        RandomSession session{seed};
        Workspace& ws = session.ws;
        for (int step = 0; step < stepsPerSeed; ++step) {
            const std::string before = ws.toJson().value();
            const std::set<PaneId> live = ids(ws);
            const PaneId firstNew = ws.nextPaneId();

            const auto [name, succeeded] = session.step();
            const std::string where =
                "seed " + std::to_string(seed) + " step " + std::to_string(step) + " " + name;
            if (!succeeded) {
                ASSERT_EQ(ws.toJson().value(), before) << where;
            }
            const auto checked = workspace::check(ws);
            ASSERT_TRUE(checked) << where << ": " << base::errorName(checked.error());

            // Only a close removes a pane, and only new ids appear.
            const std::set<PaneId> now = ids(ws);
            for (const PaneId id : live) {
                if (!now.contains(id)) {
                    ASSERT_STREQ(name, "close") << where;
                }
            }
            ASSERT_LE(live.size() - std::min(live.size(), now.size()), 1u) << where;
            for (const PaneId id : now) {
                if (!live.contains(id)) {
                    ASSERT_GE(id, firstNew) << where;
                }
            }

            if (step % roundTripEvery == 0) {
                const std::string text = ws.toJson().value();
                auto back = Workspace::fromJson(text);
                ASSERT_TRUE(back) << where << ": " << base::errorName(back.error());
                ASSERT_EQ(back->toJson().value(), text) << where;
                // Go on from the loaded copy, so loaded trees are exercised too.
                ws = std::move(*back);
            }
        }
    }
}

} // namespace
