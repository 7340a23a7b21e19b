// The two forms of a context menu as the core writes them, and their readers: a flat list of
// labels, and a tree of items (the ContextMenuTree) that buttons and the chart canvas share. A
// reader takes a whole text or nothing; a text that breaks any rule is ignored.
#pragma once

#include "json/value.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto {

inline constexpr std::size_t maxMenuTreeBytes = 65536;
// Items in the whole tree, counted over all levels, separators and submenu items included.
inline constexpr std::size_t maxMenuTreeItems = 256;
// The top-level array is depth 0; an array deeper than this makes the tree invalid.
inline constexpr int maxMenuTreeDepth = 4;
inline constexpr std::size_t maxMenuLabelUnits = 256; // UTF-16 units of a label
inline constexpr std::int64_t maxMenuIndex = 2147483647;

inline constexpr std::size_t maxMenuLabelsBytes = 16384;
inline constexpr std::size_t maxMenuLabels = 32;

// True when `value` is an array of valid items at `depth`; `count` is shared by the whole tree and
// grows by one per item seen.
bool ValidMenuTree(const json::Value& value, int depth, std::size_t& count);

// True when a leaf of the tree, depth first, carries this index. Items that open a submenu do not
// count themselves, and neither do separators.
bool TreeContains(const json::Array& tree, std::int64_t index);

// The parsed tree (an array), or none when the text is not a valid ContextMenuTree. The caller
// enforces the byte limit before it reads the text.
std::optional<json::Value> ReadMenuTree(std::string_view text);

// The labels of a flat list ("" stands for a separator), or none when the text breaks a rule. The
// caller enforces the byte limit.
std::optional<std::vector<std::string>> ReadMenuLabels(std::string_view text);

// One item of a valid tree, as the menu builders read it.
struct MenuItem {
    bool separator = false;
    bool checked = false;
    std::string_view label;
    const json::Array* children = nullptr;
    std::int64_t index = 0; // leaves only
};
MenuItem ReadMenuItem(const json::Value& entry);

// A flat list written as the tree the agent reads: {"label", "index": position} per label and
// {"separator": true} per empty one.
std::string LabelsAsTreeJson(const std::vector<std::string>& labels);

} // namespace kesto
