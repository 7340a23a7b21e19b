#include "workspace/pane_chrome.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "workspace/workspace_controller.hpp"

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

constexpr double border = 1;

double measureMono(std::string_view text, double size) {
    const std::string owned{text};
    return ::kesto_text_width(static_cast<std::int32_t>(ui::Weight::regular), 1, owned.c_str(), size);
}

using ui::inside;

} // namespace

std::string hiddenTabsText(std::size_t count) { return "+" + std::to_string(count); }

HeaderLayout headerLayout(const GroupFrame& group, const Workspace& workspace) {
    const ui::Rect& f = group.frame;
    HeaderLayout out;
    const double height = std::min(std::max(f.h - 2 * border, 0.0), workspace_controller::tabHeaderHeight);
    out.strip = {f.x + border, f.y + border, std::max(f.w - 2 * border, 0.0), height};
    const ui::Rect& strip = out.strip;
    const double buttonY = strip.y + (height - headerButtonSize) / 2;
    const double tabsLeft = strip.x + 3;
    const double button = headerButtonSize + tabGap;
    // What the strip must hold besides the buttons: one tab of the least width.
    const double tabsRoom = strip.w - 6 - minTabWidth;
    const double right = strip.x + strip.w - 3;
    if (tabsRoom >= 2 * button) {
        out.options = {right - headerButtonSize, buttonY, headerButtonSize, headerButtonSize};
        out.add = {out.options.x - button, buttonY, headerButtonSize, headerButtonSize};
    } else if (tabsRoom >= button) {
        out.options = {right - headerButtonSize, buttonY, headerButtonSize, headerButtonSize};
        out.add = {out.options.x, buttonY, 0, 0};
    } else {
        out.options = out.add = {right, buttonY, 0, 0};
    }
    const double buttonsLeft = out.add.w > 0 ? out.add.x : out.options.x;
    double room = std::max(buttonsLeft - tabGap - tabsLeft, 0.0);
    // Only the active tab shows once the others would be slivers.
    const bool activeOnly = room < static_cast<double>(group.panes.size()) * (minTabWidth + tabGap);
    double markWidth = 0;
    if (activeOnly && group.panes.size() > 1) {
        out.hiddenCount = group.panes.size() - 1;
        markWidth = measureMono(hiddenTabsText(out.hiddenCount), tabCodeSize) + 2 * tabPadding;
        if (room >= minTabWidth + tabGap + markWidth) {
            room -= markWidth + tabGap;
        } else {
            markWidth = 0;
        }
    }
    std::vector<double> widths;
    std::vector<const Pane*> panes;
    double natural = 0;
    for (const PaneId id : group.panes) {
        const Pane* pane = workspace.pane(id);
        if (!pane || (activeOnly && id != group.active)) continue;
        const std::string title = workspace_controller::title(*pane);
        const double w = tabPadding + (pane->link ? linkDotSize + 4 : 0) +
                         measureMono(workspace_controller::code(*pane), tabCodeSize) + 6 +
                         measure(base::utf8::cutCopy(title, maxFittedBytes), tabTitleSize) + 6 +
                         closeButtonSize + tabPadding / 2;
        widths.push_back(std::clamp(w, minTabWidth, maxTabWidth));
        panes.push_back(pane);
        natural += widths.back() + tabGap;
    }
    if (natural > room && !widths.empty()) {
        const double even = std::max(room / static_cast<double>(widths.size()) - tabGap, 1.0);
        for (double& w : widths) w = std::min(w, even);
    }
    double x = tabsLeft;
    const double tabY = strip.y + tabInsetTop;
    const double tabH = std::max(height - tabInsetTop, 0.0);
    for (std::size_t i = 0; i < panes.size(); ++i) {
        TabSlot slot;
        slot.pane = panes[i]->id;
        slot.rect = {x, tabY, widths[i], tabH};
        slot.codeX = x + tabPadding + (panes[i]->link ? linkDotSize + 4 : 0);
        const double codeWidth = measureMono(workspace_controller::code(*panes[i]), tabCodeSize);
        const double end = x + widths[i];
        const bool roomForClose = slot.codeX + codeWidth + 4 + closeButtonSize + tabPadding / 2 <= end;
        const double closeX = roomForClose ? end - closeButtonSize - tabPadding / 2 : end;
        const double closeSize = roomForClose ? closeButtonSize : 0;
        slot.close = {closeX, tabY + (tabH - closeButtonSize) / 2, closeSize, closeSize};
        slot.showsCode = slot.codeX + codeWidth + tabPadding / 2 <= end;
        slot.titleX = slot.codeX + codeWidth + 6;
        slot.titleWidth = slot.showsCode ? std::max(closeX - 4 - slot.titleX, 0.0) : 0;
        out.tabs.push_back(slot);
        x += widths[i] + tabGap;
    }
    if (markWidth > 0) out.hidden = {x, tabY, markWidth, tabH};
    return out;
}

HeaderHit hitHeader(const HeaderLayout& header, double x, double y) {
    if (!inside(header.strip, x, y)) return {};
    for (const TabSlot& tab : header.tabs) {
        if (inside(tab.rect, x, y)) return {&tab, inside(tab.close, x, y), true};
    }
    if (inside(header.add, x, y) || inside(header.options, x, y) || inside(header.hidden, x, y)) return {};
    return {nullptr, false, true};
}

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
    focusPending = true;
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
