// The menu trees the core hands to the native layer (kesto_control_menu_tree and the chart's
// context menu): a compact JSON array of nodes whose members come in the order label, index,
// children, checked, separator, absent ones left out. A leaf has a label and the index it reports
// when chosen; a submenu has a label and children; a separator has only its flag.
#pragma once

#include "json/write.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui::menu_tree {

class Writer {
public:
    Writer() { out_.beginArray(); }

    void item(std::string_view label, std::int32_t index, std::optional<bool> checked = std::nullopt) {
        begin(label, index);
        end(checked, std::nullopt);
    }
    void separator() {
        begin(std::nullopt, std::nullopt);
        end(std::nullopt, true);
    }
    // `children` writes the submenu's nodes into this writer.
    void submenu(std::string_view label, auto&& children) {
        begin(label, std::nullopt);
        beginChildren();
        children();
        endChildren();
        end(std::nullopt, std::nullopt);
    }

    // One node member by member, for trees held as data: begin, the children when there are any,
    // then end.
    void begin(std::optional<std::string_view> label, std::optional<std::int32_t> index);
    void beginChildren();
    void endChildren();
    void end(std::optional<bool> checked, std::optional<bool> separator);

    // The whole tree's text; the writer is spent afterwards.
    std::string take();

private:
    json::Writer out_;
};

} // namespace ui::menu_tree
