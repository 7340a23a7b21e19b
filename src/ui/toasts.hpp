// The toast queue: short notices that the main window shows as cards and that leave by themselves
// 10 seconds after they came. The one-second tick ages the queue and hands the list to the native
// layer only when it changed; agents read the same list in their state reply.
#pragma once

#include "base/result.hpp"
#include "json/write.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui::toasts {

// A toast is removed by the first tick at which it is this old.
inline constexpr std::uint64_t lifetimeMs = 10'000;

enum class Tone : std::uint8_t { success = 0, error = 1, alert = 2 };

// "success", "error" or "alert".
std::string_view toneName(Tone tone);

struct Toast {
    std::string title;
    std::string message;
    // When it was added, in milliseconds of the media clock.
    std::uint64_t at_ms = 0;
    Tone tone = Tone::success;
};

class Queue {
public:
    // Appends a toast; the texts are kept as valid UTF-8, every malformed byte replaced by U+FFFD,
    // so that one bad text cannot spoil the list the native layer reads.
    void add(std::string_view title, std::string_view message, std::uint64_t at_ms, Tone tone);

    // Moves the clock to `now` (never back) and removes every toast at least lifetimeMs old.
    void tick(std::uint64_t now);

    // Media-clock seconds as whole milliseconds, truncated; the queue's own clock when the value
    // is not finite or does not fit, so that time stands still rather than jumping.
    std::uint64_t millisecondsOf(double mediaSeconds) const;

    const std::vector<Toast>& entries() const { return entries_; }
    std::uint64_t clock_ms() const { return clock_ms_; }
    // One more for every toast added and every toast removed.
    std::uint64_t revision() const { return revision_; }

private:
    // Oldest first.
    std::vector<Toast> entries_;
    std::uint64_t clock_ms_ = 0;
    std::uint64_t revision_ = 0;
};

// The toast list the native layer draws: [{"title","message","tone","at_ms"}...] in queue order,
// without whitespace; "[]" for none. Fails with OutOfMemory.
base::Result<std::string> listJson(std::span<const Toast> entries);

// The list as agents see it, one object {"at_ms","title","message","tone"} per toast in queue order,
// written as the current value of `writer`.
void writeAgentList(json::Writer& writer, std::span<const Toast> entries);

// What has been handed to the native layer.
struct Publication {
    bool done = false;
    std::uint64_t revision = 0;
};

// Hands the list to kesto_set_toasts_json when none was handed over yet or the revision moved
// since; a list that cannot be written is not handed over, and the next call tries again.
void publish(const Queue& queue, Publication& published);

// `text` with every byte that does not belong to a well-formed UTF-8 character replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);

} // namespace ui::toasts
