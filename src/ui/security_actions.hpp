// The ActionIds of security rows. A row drawn in a frame gets a negative multiple of 3 that stays
// the same as long as the row is drawn in every frame of its surface; one frame without it
// retires the id, and drawing the row again later gives it a new one.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui::security_actions {

// Ids are -3 x n for n = 1 ... maxCounter; n grows by one per new record and is never reset.
inline constexpr std::uint32_t maxCounter = 715827882;
inline constexpr ActionId securityRowStep = 3;
// Row kinds are 0 ... maxKind.
inline constexpr std::uint8_t maxKind = 6;

constexpr bool isSecurityRowAction(ActionId id) { return id < 0 && id % securityRowStep == 0; }

// Kinds 0 and 3 to 6 are declared as two-state native buttons.
constexpr bool makesTwoStateButton(std::uint8_t kind) { return kind == 0 || (kind >= 3 && kind <= maxKind); }

// The identity of a drawn row: a row keeps its id while all seven fields stay equal.
struct Row {
    PaneId owner = 0;
    // Registry index of the security.
    std::uint64_t security = 0;
    std::string_view key;
    // Set by the row's painter.
    std::uint64_t rowValue = 0;
    SurfaceId surface = 0;
    // Set by the row's painter.
    std::uint8_t rowFlags = 0;
    // What the row's control does, 0 ... maxKind.
    std::uint8_t kind = 0;
};

struct Record {
    PaneId owner = 0;
    std::uint64_t security = 0;
    std::string key;
    std::uint64_t rowValue = 0;
    SurfaceId surface = 0;
    std::uint8_t rowFlags = 0;
    std::uint8_t kind = 0;
    ActionId id = 0;
    // Drawn in the current frame of its surface.
    bool seen = false;
};

class Registry {
public:
    Registry() = default;
    // Starts the id counter at `counter` instead of 1.
    explicit Registry(std::uint32_t counter) : counter_(counter) {}

    const std::vector<Record>& records() const { return records_; }
    // The counter of the next new record.
    std::uint32_t counter() const { return counter_; }
    // The record with this id, or null. Valid until the registry next changes.
    const Record* find(ActionId id) const;

    // Removes one record; the last record takes its place.
    void retire(std::size_t index);
    // Frees every record; the counter keeps its value. Called once at shutdown.
    void deinit();

    // A frame of the surface begins: its records are unseen until bound again.
    void clearSeen(SurfaceId surface);
    // A frame of the surface ends: its records not bound in it are retired.
    void retireUnseen(SurfaceId surface);

private:
    friend base::Result<ActionId> bind(Registry& registry, const Row& row);

    std::vector<Record> records_;
    std::uint32_t counter_ = 1;
};

// The row's id: the existing record's when all seven fields match (marked seen), else a new one.
// Fails with InvalidSecurityAction for a surface below 1 or a key that is empty, not UTF-8 or
// holds a NUL; with ActionHandleExhausted once the counter has passed maxCounter.
base::Result<ActionId> bind(Registry& registry, const Row& row);

} // namespace ui::security_actions
