#include "app/window/backdrop.hpp"

#include "app/commands/commands.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "boundary/kesto.h"
#include "ui/painter.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace app::backdrop {
namespace {

using settings::Action;
using ui::Color32;
using ui::Font;
using ui::Weight;

struct Tip {
    Action action;
    std::string_view label;
};
constexpr std::array<Tip, 8> shortcutTips = {{
    {Action::Help, "Help"},
    {Action::Congress, "Congress"},
    {Action::Watchlist, "Watchlist"},
    {Action::NextPane, "Next Pane"},
    {Action::SplitRight, "Split"},
    {Action::PopOut, "Pop Out"},
    {Action::SaveLayout, "Save Layout"},
    {Action::Settings, "Settings"},
}};

constexpr std::size_t statusCapacity = 512;
constexpr double statusSize = 10;
constexpr double keycapSize = 9;
constexpr double labelSize = 10;
// Shares of the strip: the notice takes at most the first from the right, the tips at most the
// second from the left.
constexpr double statusShare = 0.42;
constexpr double tipsShare = 0.58;
// The hint, tips and status are clipped to this band at the bottom of the strip.
constexpr double textBandHeight = 21;
constexpr double keycapPadding = 8;
constexpr double keycapTextInset = 4;
constexpr double keycapBottomOffset = 19;
constexpr double keycapHeight = 16;
constexpr double keycapRadius = 4;
constexpr double keycapLabelGap = 4;
constexpr double tipGap = 12;
constexpr std::string_view separator = " · ";

// The strip is drawn in points: its height is the window's, already scaled.
constexpr ui::Painter pen = ui::Painter::points();

} // namespace

std::string statusText(const App& app) {
    const std::string& notice = app.status.shown;
    if (!app.frameTiming.enabled) return notice;
    const FrameTiming& timing = app.frameTiming;
    if (!timing.sample) {
        std::string text = "UI measuring…";
        if (!notice.empty() && text.size() + separator.size() + notice.size() < statusCapacity)
            text.append(separator).append(notice);
        return text;
    }
    std::string text = fmt::format("UI {:.2f} ms · frame {:.1f} ms ({:.0f} fps)", timing.averageDraw,
                                   timing.averageInterval, timing.framesPerSecond());
    if (!notice.empty()) text.append(separator).append(notice);
    // The text and its NUL must fit the strip's buffer.
    if (text.size() >= statusCapacity) return "UI timing unavailable";
    return text;
}

void draw(App& app, double width, double height) {
    const ui::theme::Palette& palette = app.ui.palette;
    const double s = app.ui.verticalScale;
    const double h = height * s;
    const auto lineTop = [&](Font font, double size) {
        return h - (pen.lineHeight(font, Weight::regular, size) + render::statusStripHeight) / 2.0;
    };

    pen.fill(palette.background, {0, 0, width, h});

    const double p = render::pad(s);
    const double sw = render::sidebarShown(kesto_sidebar_progress(app.view.sidebarVisible ? 1 : 0));
    const bool right = app.view.sidebarRight;
    const double cx = (right ? 0 : sw) + p;
    const double cw = std::max(width - (right ? sw : 0) - cx - p, 0.0);
    const double lineEnd = std::min(width - 8, cx + cw);
    const double stripTop = h - render::statusStripHeight;
    pen.line(palette.separator, cx, stripTop, lineEnd, stripTop, 0.5);

    const std::string status = statusText(app);
    const double tw = pen.width(Font::mono, Weight::regular, status, statusSize);
    const double stripW = lineEnd - cx;
    const double rightEnd = lineEnd - 4;
    const double rightStart = rightEnd - std::min(tw, statusShare * std::max(stripW, 0.0));

    const double lx = cx + 8;
    double rx; // where the status starts: past the hint or the tips, either of which sets it
    const command::Draft& draft = app.commands.toolbarDraft;
    if (draft.status() != command::DraftStatus::valid || !command::trim(draft.text()).empty()) {
        // A command being typed: what it would do, in place of the tips.
        const double limit = status.empty() ? rightEnd : rightStart - tipGap;
        const command::HintContext context{app.registry, commands::studyLabel};
        pen.clip({lx, h - textBandHeight, std::max(limit - lx, 0.0), textBandHeight});
        pen.text(Font::mono, Weight::regular, palette.text, draft.hint(context), lx,
                 lineTop(Font::mono, statusSize), statusSize);
        pen.unclip();
        rx = std::max(limit, rightStart);
    } else {
        // Shortcut tips, as many as fit from the left.
        const double limit = std::min(rightStart - tipGap, cx + tipsShare * stripW);
        double x = lx;
        for (const Tip& tip : shortcutTips) {
            const settings::Binding& binding = app.prefs.binding(tip.action);
            if (!binding.bound) continue;
            const auto chord = binding.chord.keyCapText();
            if (!chord) continue;
            const double kw = pen.width(Font::mono, Weight::regular, *chord, keycapSize) + keycapPadding;
            const double lw = pen.width(Font::sans, Weight::regular, tip.label, labelSize);
            if (x + kw + keycapLabelGap + lw + tipGap > limit) break;
            pen.fill(palette.subtleFill, {x, h - keycapBottomOffset, kw, keycapHeight}, keycapRadius);
            pen.text(Font::mono, Weight::regular, palette.text, *chord, x + keycapTextInset,
                     lineTop(Font::mono, keycapSize), keycapSize);
            pen.text(Font::sans, Weight::regular, palette.secondaryText, tip.label, x + kw + keycapLabelGap,
                     lineTop(Font::sans, labelSize), labelSize);
            x += kw + keycapLabelGap + lw + tipGap;
        }
        rx = std::max(x, rightStart);
    }

    if (status.empty()) return;
    pen.clip({rx, h - textBandHeight, std::max(lineEnd - rx, 0.0), textBandHeight});
    const double top = lineTop(Font::mono, statusSize);
    if (app.frameTiming.enabled) {
        pen.text(Font::mono, Weight::regular, palette.secondaryText, status, rx, top, statusSize);
    } else {
        const Color32 color = app.status.isError ? palette.negative : palette.secondaryText;
        pen.text(Font::mono, Weight::regular, color, status, rightEnd - tw, top, statusSize);
    }
    pen.unclip();
}

} // namespace app::backdrop
