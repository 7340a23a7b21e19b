#include "ui/toasts.hpp"

#include "base/clock_units.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace ui::toasts {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// The length a lead byte announces, or 0 for a byte that cannot start a character.
std::size_t announcedLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

} // namespace

std::string_view toneName(Tone tone) {
    switch (tone) {
    case Tone::success:
        return "success";
    case Tone::error:
        return "error";
    case Tone::alert:
        return "alert";
    }
    return "alert";
}

std::string repairedUtf8(std::string_view text) {
    if (base::utf8::valid(text)) return std::string{text};
    std::string out;
    out.reserve(text.size() + replacementCharacter.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = announcedLength(static_cast<unsigned char>(text[i]));
        if (length != 0 && text.size() - i >= length && base::utf8::valid(text.substr(i, length))) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out.append(replacementCharacter);
            ++i;
        }
    }
    return out;
}

void Queue::add(std::string_view title, std::string_view message, std::uint64_t at_ms, Tone tone) {
    entries_.push_back({repairedUtf8(title), repairedUtf8(message), at_ms, tone});
    ++revision_;
}

void Queue::tick(std::uint64_t now) {
    clock_ms_ = std::max(clock_ms_, now);
    const auto removed = std::erase_if(entries_, [this](const Toast& toast) {
        // A toast stamped ahead of the clock is not old.
        return toast.at_ms <= clock_ms_ && clock_ms_ - toast.at_ms >= lifetimeMs;
    });
    revision_ += removed;
}

std::uint64_t Queue::millisecondsOf(double mediaSeconds) const {
    const double milliseconds = std::trunc(mediaSeconds * base::clock_units::msPerSecond);
    // 2^64 as a double; every double below it fits.
    constexpr double limit = 18446744073709551616.0;
    if (!std::isfinite(milliseconds) || milliseconds < 0 || milliseconds >= limit) return clock_ms_;
    return static_cast<std::uint64_t>(milliseconds);
}

base::Result<std::string> listJson(std::span<const Toast> entries) {
    try {
        json::Writer writer;
        writer.beginArray();
        for (const Toast& toast : entries) {
            writer.beginObject();
            writer.member("title", toast.title);
            writer.member("message", toast.message);
            writer.member("tone", toneName(toast.tone));
            writer.key("at_ms");
            writer.unsignedInteger(toast.at_ms);
            writer.endObject();
        }
        writer.endArray();
        return writer.take();
    } catch (const std::bad_alloc&) {
        return base::fail(base::Error::OutOfMemory);
    }
}

void writeAgentList(json::Writer& writer, std::span<const Toast> entries) {
    writer.beginArray();
    for (const Toast& toast : entries) {
        writer.beginObject();
        writer.key("at_ms");
        writer.unsignedInteger(toast.at_ms);
        writer.member("title", toast.title);
        writer.member("message", toast.message);
        writer.member("tone", toneName(toast.tone));
        writer.endObject();
    }
    writer.endArray();
}

void publish(const Queue& queue, Publication& published) {
    if (published.done && published.revision == queue.revision()) return;
    const auto text = listJson(queue.entries());
    if (!text) return;
    kesto_set_toasts_json(text->c_str());
    published = {.done = true, .revision = queue.revision()};
}

} // namespace ui::toasts
