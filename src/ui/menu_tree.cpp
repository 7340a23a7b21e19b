#include "ui/menu_tree.hpp"

namespace ui::menu_tree {

void Writer::begin(std::optional<std::string_view> label, std::optional<std::int32_t> index) {
    out_.beginObject();
    if (label) out_.member("label", *label);
    if (index) {
        out_.key("index");
        out_.integer(*index);
    }
}

void Writer::beginChildren() {
    out_.key("children");
    out_.beginArray();
}

void Writer::endChildren() { out_.endArray(); }

void Writer::end(std::optional<bool> checked, std::optional<bool> separator) {
    if (checked) {
        out_.key("checked");
        out_.boolean(*checked);
    }
    if (separator) {
        out_.key("separator");
        out_.boolean(*separator);
    }
    out_.endObject();
}

std::string Writer::take() {
    out_.endArray();
    return out_.take();
}

} // namespace ui::menu_tree
