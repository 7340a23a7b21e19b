#include "workspace/layout_list.hpp"

#include "base/ascii.hpp"

#include "base/utf8.hpp"

#include <algorithm>

namespace workspace::layout_ui {
namespace {

using base::ascii::equalsIgnoringCase;

} // namespace

void State::refresh(const layout_store::Store& store, std::string_view currentName) {
    if (reload) {
        if (const Result<std::vector<layout_store::Entry>> listed = store.list()) {
            names.clear();
            for (const layout_store::Entry& entry : *listed) names.push_back(entry.name);
            reload = false;
        }
    }
    current.reset();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (equalsIgnoringCase(names[i], currentName)) current = i;
    }
}

std::size_t State::pageCount() const {
    const std::size_t first = pageFirst();
    return first >= names.size() ? 0 : std::min(pageRows, names.size() - first);
}

bool State::action(int local) {
    if (!open) return false;
    if (local == action_range::id(Control::previousPage)) {
        if (page > 0) --page;
        return true;
    }
    if (local == action_range::id(Control::nextPage)) {
        if ((page + 1) * pageRows < names.size()) ++page;
        return true;
    }
    if (local < action_range::id(Control::firstRow) ||
        local >= action_range::id(Control::firstRow) + static_cast<int>(pageRows))
        return false;
    const auto row = static_cast<std::size_t>(local - action_range::id(Control::firstRow));
    if (row < pageCount()) name = base::utf8::cutCopy(names[pageFirst() + row], maxRenameBytes);
    return true;
}

Result<void> State::setPath(std::string_view text) {
    if (!base::utf8::valid(text) ||
        std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return base::fail(base::Error::InvalidInput);
    if (text.size() > maxPathBytes) return base::fail(base::Error::InvalidPath);
    path.assign(text);
    return {};
}

void RenameState::begin(std::string_view name) {
    layout = base::utf8::cutCopy(name, maxRenameBytes);
    typed = layout;
    error = false;
    focusPending = true;
}

bool RenameState::input(std::string_view text) {
    if (!active()) return false;
    std::string kept = base::utf8::cutCopy(text, maxRenameBytes);
    if (kept == typed) return false;
    typed = std::move(kept);
    error = false;
    return true;
}

} // namespace workspace::layout_ui
