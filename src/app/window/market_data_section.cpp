#include "app/window/market_data_section.hpp"

#include "app/shell/app.hpp"
#include "boundary/action_offsets.hpp"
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
constexpr double choiceHeight = 26;
// The space the choice takes with the gap below it.
constexpr double choiceAdvance = 34;
// The clip reaches below the text size so that descenders are not cut.
constexpr double descenderRoom = 6;
constexpr double headingSize = 13;
constexpr double bodySize = 10.5;
constexpr double labelSize = 10;
constexpr double paragraphGap = 4;

// Lines down the section, each clipped to the section's width.
struct Lines {
    ui::Painter painter;
    double x;
    double y;
    double width;

    void text(std::string_view line, ui::Color32 color, double size,
              ui::Weight weight = ui::Weight::regular) {
        painter.clip({x, y, std::max(width, 1.0), size + descenderRoom});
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
    lines.text("Market data", palette.text, headingSize, ui::Weight::semibold);
    lines.text("Prices, books, trades and radar events come from the venue's public data.",
               palette.secondaryText, bodySize);
    lines.y += paragraphGap;
    lines.text("Public market data environment", palette.secondaryText, labelSize);
    const bool live = app.view.liveNetwork();
    ui::draw::choice(app.ui, action_range::id(action_range::CryptoPane::dataTestnet), networkLabels,
                     live ? 1 : 0, {x, lines.y, std::min(choiceWidth, std::max(width, 1.0)), choiceHeight});
    lines.y += choiceAdvance;
    lines.text(feedState(app), app.indicators.mainStreamOpen ? palette.positive : palette.secondaryText,
               bodySize);
    lines.text(monitorState(app), palette.secondaryText, bodySize);
    return lines.y - y;
}

} // namespace app::market_data_section
