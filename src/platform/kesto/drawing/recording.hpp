// A canvas's drawing calls held for the length of its frame instead of painted as they come. A
// frame that makes the same calls as the canvas's last, in the same order and with the same
// values, would paint the same pixels: the image the last frame left is kept and nothing is
// painted again (the sidebar, the toolbar and the backdrop, most frames). A frame that differs
// paints what it holds at its end. A call whose outcome hangs on what is painted before it (a
// layer to be drawn, a flash clipped to the frame) paints what is held at once and the rest of
// the frame straight; a layer copied from what is kept is held like any other call.
#pragma once

#include <QTransform>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::drawing {

enum class Call : std::uint64_t {
    rect,
    stroke,
    line,
    gradient,
    clip,
    clipRounded,
    unclip,
    pushOrigin,
    popOrigin,
    opacity,
    text,
    layer, // a layer copied from what is kept
};

// Where a gradient's bottom colour sits in a held call's colours.
inline constexpr unsigned bottomColourShift = 32;

// One held call. Every member is eight bytes wide, so that two calls compare as their bytes.
struct Held {
    Call call = Call::rect;
    std::uint64_t colours = 0; // the call's colour; a gradient's top, and its bottom above it; a layer's key
    double values[6] = {};
    std::uint64_t text = 0; // where a text's bytes begin in the frame's text
};

// What a canvas keeps of its frames: the calls of its last frame held to its end, and those of
// the frame being drawn.
class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The image the last frame left is gone (resized, or painted by other means).
    void forget() { complete_ = false; }

private:
    friend class RecordScope;
    friend bool Hold(Call, std::uint64_t, std::initializer_list<double>, std::string_view);
    friend void Release();
    friend bool HoldLayer(std::uint64_t, double, double, double, double);

    // What the painter's state would be at the call being held: its translation from the frame's
    // device transform and its opacity, and those the clips and origins saved.
    struct Place {
        double dx = 0, dy = 0, opacity = 1;
    };
    void save();
    void restore();

    std::vector<Held> last_, calls_;
    std::string lastText_, text_;
    QTransform device_; // the frame painter's at the start
    Place place_;
    std::vector<Place> saved_;
    std::uint64_t generation_ = 0; // of the text layout the last frame was painted with
    bool complete_ = false;        // the last frame was held to its end and painted
    int straight_ = 0;             // frames left to paint straight after one that could not be held
    double straightUntil_ = 0;     // media-clock seconds when painting straight ends at the latest
};

// Holds the drawing calls of the frame in `recorder` (null: painted straight) for the scope's
// life. Frames nest: an outer frame's recording goes on when the scope ends.
class RecordScope {
public:
    // `device` and `opacity` are the frame painter's as the frame starts.
    RecordScope(Recorder* recorder, const QTransform& device, double opacity);
    ~RecordScope();
    RecordScope(const RecordScope&) = delete;
    RecordScope& operator=(const RecordScope&) = delete;

    // Ends the frame's recording: true when its calls repeat the last frame's, whose image then
    // stands; otherwise the held calls are painted.
    bool repeats();

private:
    Recorder* outer_;
};

// Holds a call of the frame being recorded; false when it is to be painted now.
bool Hold(Call call, std::uint64_t colours, std::initializer_list<double> values, std::string_view text = {});

// Holds a layer of the frame being recorded when it would be copied from what is kept.
bool HoldLayer(std::uint64_t key, double x, double y, double w, double h);

// Paints what the frame holds, and the rest of the frame straight.
void Release();

// Text is laid out anew: no frame repeats one painted before.
void ForgetRecordedFrames();

} // namespace kesto::drawing
