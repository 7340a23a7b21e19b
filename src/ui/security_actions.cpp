#include "ui/security_actions.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <new>

namespace ui::security_actions {

const Record* Registry::find(ActionId id) const {
    const auto found = std::find_if(records_.begin(), records_.end(), [id](const Record& record) { return record.id == id; });
    return found == records_.end() ? nullptr : &*found;
}

void Registry::retire(std::size_t index) {
    if (index >= records_.size()) return;
    if (index + 1 != records_.size()) records_[index] = std::move(records_.back());
    records_.pop_back();
}

void Registry::deinit() {
    records_.clear();
    records_.shrink_to_fit();
}

void Registry::clearSeen(SurfaceId surface) {
    for (Record& record : records_)
        if (record.surface == surface) record.seen = false;
}

void Registry::retireUnseen(SurfaceId surface) {
    for (std::size_t i = 0; i < records_.size();) {
        if (records_[i].surface == surface && !records_[i].seen) {
            retire(i);
        } else {
            ++i;
        }
    }
}

base::Result<ActionId> bind(Registry& registry, const Row& row) {
    if (row.surface < 1 || row.key.empty() || row.key.find('\0') != std::string_view::npos ||
        !base::utf8::valid(row.key)) {
        return base::fail(base::Error::InvalidSecurityAction);
    }
    for (Record& record : registry.records_) {
        if (record.security == row.security && record.rowValue == row.rowValue && record.surface == row.surface &&
            record.owner == row.owner && record.rowFlags == row.rowFlags && record.kind == row.kind &&
            record.key == row.key) {
            record.seen = true;
            return record.id;
        }
    }
    if (registry.counter_ > maxCounter) return base::fail(base::Error::ActionHandleExhausted);
    const ActionId id = -securityRowStep * static_cast<ActionId>(registry.counter_);
    try {
        registry.records_.push_back({
            .owner = row.owner,
            .security = row.security,
            .key = std::string{row.key},
            .rowValue = row.rowValue,
            .surface = row.surface,
            .rowFlags = row.rowFlags,
            .kind = row.kind,
            .id = id,
            .seen = true,
        });
    } catch (const std::bad_alloc&) {
        return base::fail(base::Error::OutOfMemory);
    }
    ++registry.counter_;
    return id;
}

} // namespace ui::security_actions
