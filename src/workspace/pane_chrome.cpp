#include "workspace/pane_chrome.hpp"

#include "base/utf8.hpp"
#include "platform/kesto.h"

#include <algorithm>
#include <vector>

namespace workspace::pane_chrome {
namespace {

// Each shrink aims this far under the width the last measure asks for, so rounding in the metrics
// does not cost another step.
constexpr double shrinkMargin = 0.999;
constexpr int maxShrinkSteps = 16;

double measure(const std::string& text, double size) {
    return ::kesto_text_width(static_cast<std::int32_t>(ui::Weight::regular), 0, text.c_str(), size);
}

// The text's first `characters` characters without trailing blanks, and the ellipsis.
std::string cutWithEllipsis(std::string_view text, const std::vector<std::size_t>& starts,
                            std::size_t characters) {
    std::string_view kept = text.substr(0, characters < starts.size() ? starts[characters] : text.size());
    while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
    std::string out{kept};
    out += ellipsis;
    return out;
}

} // namespace

FittedTitle fittedTitle(std::string_view title, double width, double largestSize) {
    std::string text = base::utf8::cutCopy(title, maxFittedBytes);
    if (text.empty() || !(width > 0) || !(largestSize > 0)) return {{}, largestSize};

    const double largestWidth = measure(text, largestSize);
    if (largestWidth <= width) return {std::move(text), largestSize};

    // Widths grow with the size almost linearly, so the first step nearly always fits.
    const double floor = std::min(largestSize, minTitleSize);
    double size = largestSize;
    double measured = largestWidth;
    for (int step = 0; step < maxShrinkSteps && size > floor && measured > width; ++step) {
        size = std::max(floor, size * width / measured * shrinkMargin);
        measured = measure(text, size);
    }
    if (measured <= width) return {std::move(text), size};

    // The longest prefix that fits with the ellipsis, by bisection over character counts.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    }
    std::size_t low = 0;
    std::size_t high = starts.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(cutWithEllipsis(text, starts, mid), floor) <= width) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    std::string cut = cutWithEllipsis(text, starts, low);
    if (measure(cut, floor) > width) cut.clear();
    return {std::move(cut), floor};
}

void RenameState::begin(std::uint64_t workspaceGeneration, PaneId paneId, std::string_view initial) {
    generation = workspaceGeneration;
    pane = paneId;
    text = base::utf8::cutCopy(initial, maxRenameBytes);
    invalid = false;
}

bool RenameState::input(PaneId paneId, std::string_view edited) {
    if (!active() || paneId != pane) return false;
    const bool valid = edited.size() <= maxRenameBytes && base::utf8::valid(edited) &&
                       edited.find('\0') == std::string_view::npos;
    std::string kept = base::utf8::cutCopy(edited, maxRenameBytes);
    const bool changed = kept != text || invalid != !valid;
    text = std::move(kept);
    invalid = !valid;
    return changed;
}

} // namespace workspace::pane_chrome
