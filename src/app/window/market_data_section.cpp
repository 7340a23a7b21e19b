#include "app/window/market_data_section.hpp"

#include "app/shell/app.hpp"
#include "ui/draw.hpp"
#include "ui/frame.hpp"
#include "ui/painter.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace app::market_data_section {
namespace {

constexpr std::array<std::string_view, 2> networkLabels = {"Testnet", "Live"};
constexpr double lineHeight = 18;
constexpr double choiceWidth = 160;
// A line's clip is this much taller than its text size, for the descenders.
constexpr double lineClipSlack = 6;

// Lines down the section, each clipped to the section's width.
struct Lines {
    ui::Painter painter;
    double x;
    double y;
    double width;

    void text(std::string_view line, ui::Color32 color, double size,
              ui::Weight weight = ui::Weight::regular) {
        painter.clip({x, y, std::max(width, 1.0), size + lineClipSlack});
        painter.text(ui::Font::sans, weight, color, line, x, y, size);
        painter.unclip();
        y += lineHeight;
    }
};

std::string feedState(const App& app) {
    if (app.session.offline) return "Offline: sample data, no network is used.";
    if (!app.indicators.publicStreamActive) return "Public stream: not running.";
    return app.indicators.mainStreamOpen ? "Public stream: connected, streaming prices and books."
                                         : "Public stream: connecting\u2026";
}

std::string monitorState(const App& app) {
    std::size_t panels = 0;
    std::size_t failed = 0;
    for (const auto& entry : app.monitors.panels) {
        if (!entry.second->opened) continue;
        ++panels;
        if (entry.second->failed) ++failed;
    }
    if (panels == 0) return "News and yield curves: no panel open.";
    std::string line =
        "News and yield curves: " + std::to_string(panels) + (panels == 1 ? " panel" : " panels");
    if (failed > 0) line += ", " + std::to_string(failed) + " keeping earlier data after a failed fetch";
    return line + ".";
}

} // namespace

double drawMarketDataSection(App& app, double x, double y, double width) {
    const ui::theme::Palette& palette = app.ui.palette;
    Lines lines{ui::Painter{app.ui}, x, y, width};
    lines.text("Market data", palette.text, 13, ui::Weight::semibold);
    lines.text("Prices, books, trades and radar events come from the venue's public data.",
               palette.secondaryText, 10.5);
    lines.y += 4;
    lines.text("Public market data environment", palette.secondaryText, 10);
    const bool live = app.view.marketDataNetwork == DataNetwork::live;
    ui::draw::choice(app.ui, testnetAction, networkLabels, live ? 1 : 0,
                     {x, lines.y, std::min(choiceWidth, std::max(width, 1.0)), 26});
    lines.y += 34;
    lines.text(feedState(app), app.indicators.mainStreamOpen ? palette.positive : palette.secondaryText,
               10.5);
    lines.text(monitorState(app), palette.secondaryText, 10.5);
    return lines.y - y;
}

} // namespace app::market_data_section
