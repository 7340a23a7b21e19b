#include "platform/kesto/drawing/recording.hpp"

#include "boundary/kesto.h"
#include "platform/kesto/canvas.hpp"
#include "platform/kesto/drawing/frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kesto::drawing {
namespace {

// A canvas whose frame holds a call that cannot be held (a chart's layers) most likely holds one
// every frame while it moves: it is painted straight for about a second before it is recorded
// again, a second's worth of frames or a second of time, whichever ends first. An idle window
// draws once a second, so counting frames alone would paint it straight for a minute.
constexpr int straightFrames = 60;
constexpr double straightSeconds = 1.0;

Recorder* active = nullptr;
std::uint64_t textGeneration = 0;

// Paints held calls through the drawing calls themselves. False when a layer held as copied was
// not: what the core drew in its place is missing, and the next frame is painted whole.
bool paint(const std::vector<Held>& calls, const std::string& text) {
    bool whole = true;
    for (const Held& held : calls) {
        const double* v = held.values;
        const auto colour = static_cast<std::uint32_t>(held.colours);
        switch (held.call) {
        case Call::rect:
            kesto_rect(colour, v[0], v[1], v[2], v[3], v[4]);
            break;
        case Call::stroke:
            kesto_stroke(colour, v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        case Call::line:
            kesto_line(colour, v[0], v[1], v[2], v[3], v[4]);
            break;
        case Call::gradient:
            kesto_gradient(colour, static_cast<std::uint32_t>(held.colours >> bottomColourShift), v[0], v[1],
                           v[2], v[3], v[4]);
            break;
        case Call::clip:
            kesto_clip(v[0], v[1], v[2], v[3]);
            break;
        case Call::clipRounded:
            kesto_clip_rounded(v[0], v[1], v[2], v[3], v[4]);
            break;
        case Call::unclip:
            kesto_unclip();
            break;
        case Call::pushOrigin:
            kesto_push_origin(v[0], v[1], v[2], v[3]);
            break;
        case Call::popOrigin:
            kesto_pop_origin();
            break;
        case Call::opacity:
            kesto_set_opacity(v[0]);
            break;
        case Call::text:
            kesto_text(static_cast<std::int32_t>(v[3]), static_cast<std::int32_t>(v[4]), colour,
                       text.data() + held.text, v[0], v[1], v[2]);
            break;
        case Call::layer:
            if (kesto_layer_begin(held.colours, v[0], v[1], v[2], v[3]) == 0) {
                kesto_layer_end();
                whole = false;
            }
            break;
        }
    }
    return whole;
}

bool same(const std::vector<Held>& a, const std::vector<Held>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Held)) == 0);
}

} // namespace

// A canvas closed from inside its own frame: the rest of that frame is painted straight.
Recorder::~Recorder() {
    if (active == this) active = nullptr;
}

void Recorder::save() { saved_.push_back(place_); }

void Recorder::restore() {
    if (saved_.empty()) return;
    place_ = saved_.back();
    saved_.pop_back();
}

RecordScope::RecordScope(Recorder* recorder, const QTransform& device, double opacity) : outer_(active) {
    active = nullptr;
    if (recorder == nullptr) return;
    if (recorder->straight_ > 0 && MediaSeconds() < recorder->straightUntil_) {
        --recorder->straight_;
        recorder->complete_ = false;
        return;
    }
    recorder->straight_ = 0;
    recorder->calls_.clear();
    recorder->text_.clear();
    recorder->device_ = device;
    recorder->place_ = {.opacity = opacity};
    recorder->saved_.clear();
    active = recorder;
}

RecordScope::~RecordScope() { active = outer_; }

bool RecordScope::repeats() {
    Recorder* recorder = std::exchange(active, nullptr);
    if (recorder == nullptr) return false;
    const bool repeated = recorder->complete_ && recorder->generation_ == textGeneration &&
                          same(recorder->calls_, recorder->last_) && recorder->text_ == recorder->lastText_;
    const bool whole = repeated || paint(recorder->calls_, recorder->text_);
    std::swap(recorder->calls_, recorder->last_);
    std::swap(recorder->text_, recorder->lastText_);
    recorder->generation_ = textGeneration;
    recorder->complete_ = whole;
    return repeated;
}

bool Hold(Call call, std::uint64_t colours, std::initializer_list<double> values, std::string_view text) {
    if (active == nullptr) return false;
    Held& held = active->calls_.emplace_back();
    held.call = call;
    held.colours = colours;
    std::copy_n(values.begin(), std::min(values.size(), std::size(held.values)), held.values);
    // The painter's state as the calls change it, for the layers held later in the frame.
    Recorder::Place& place = active->place_;
    switch (call) {
    case Call::clip:
    case Call::clipRounded:
        active->save();
        break;
    case Call::pushOrigin:
        active->save();
        if (std::isfinite(held.values[0]) && std::isfinite(held.values[1]) && std::isfinite(held.values[2]) &&
            std::isfinite(held.values[3])) {
            place.dx += held.values[0];
            place.dy += held.values[1];
        }
        break;
    case Call::unclip:
    case Call::popOrigin:
        active->restore();
        break;
    case Call::opacity:
        place.opacity = held.values[0];
        break;
    default:
        break;
    }
    if (call == Call::text) {
        held.text = active->text_.size();
        active->text_.append(text);
        // The painting call reads the text up to its end.
        active->text_.push_back('\0');
    }
    return true;
}

bool HoldLayer(std::uint64_t key, double x, double y, double w, double h) {
    if (active == nullptr) return false;
    const Recorder::Place& place = active->place_;
    const QTransform transform = QTransform::fromTranslate(place.dx, place.dy) * active->device_;
    return LayerKept(key, transform, place.opacity, x, y, w, h) && Hold(Call::layer, key, {x, y, w, h});
}

void Release() {
    Recorder* recorder = std::exchange(active, nullptr);
    if (recorder == nullptr) return;
    (void)paint(recorder->calls_, recorder->text_);
    recorder->complete_ = false;
    recorder->straight_ = straightFrames;
    recorder->straightUntil_ = MediaSeconds() + straightSeconds;
}

void ForgetRecordedFrames() { ++textGeneration; }

} // namespace kesto::drawing
