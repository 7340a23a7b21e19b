#include "workspace/workspace_controller.hpp"

#include <algorithm>
#include <array>

namespace workspace::workspace_controller {
namespace {

constexpr std::string_view separator = " \u00B7 ";
constexpr double border = 1;

// The portfolio pane's views, by the tag its record stores under "view".
struct PortfolioView {
    std::string_view tag;
    std::string_view code;
    std::string_view label;
};
constexpr std::array<PortfolioView, 9> portfolioViews = {{
    {"summary", "PORT", ""},
    {"accounts", "ACCT", "Accounts"},
    {"positions", "POS", "Positions"},
    {"orders", "ORD", "Orders"},
    {"activity", "ACTV", "Activity"},
    {"ticket", "TRADE", "Ticket"},
    {"markets", "PORT", "Markets"},
    {"book", "OB", "Book"},
    {"crypto_options", "OMON", "Options"},
}};

const PortfolioView* portfolioView(const Pane& pane) {
    if (pane.kind != PaneKind::portfolio || !pane.portfolio) return nullptr;
    const json::Value* view = pane.portfolio->find("view");
    const std::string* tag = view ? view->asString() : nullptr;
    if (!tag) return nullptr;
    const auto found = std::find_if(portfolioViews.begin(), portfolioViews.end(),
                                    [tag](const PortfolioView& v) { return v.tag == *tag; });
    return found == portfolioViews.end() ? nullptr : &*found;
}

} // namespace

std::string_view code(const Pane& pane) {
    if (const PortfolioView* view = portfolioView(pane)) return view->code;
    return kindInfo(pane.kind).code;
}

std::string title(const Pane& pane) {
    if (!pane.title.empty()) return pane.title;
    const KindInfo& info = kindInfo(pane.kind);
    std::string out;
    if (info.showsSecurity && !pane.symbol.empty()) {
        out += pane.symbol;
        out += separator;
    }
    out += info.label;
    if (pane.kind == PaneKind::chart) {
        out += separator;
        out += market::market_types::label(pane.interval);
    }
    if (const PortfolioView* view = portfolioView(pane); view && !view->label.empty()) {
        out += separator;
        out += view->label;
    }
    return out;
}

ui::Rect contentRect(const GroupFrame& group) {
    const ui::Rect& f = group.frame;
    const double inner = std::max(f.h - 2 * border, 0.0);
    const double strip = std::min(inner, tabHeaderHeight);
    return {f.x + border, f.y + border + strip, std::max(f.w - 2 * border, 0.0), inner - strip};
}

const GroupFrame* groupAt(const Layout& layout, double x, double y) {
    // Later groups are painted over earlier ones.
    for (auto g = layout.groups.rbegin(); g != layout.groups.rend(); ++g) {
        if (g->opacity <= minHitOpacity) continue;
        const ui::Rect& f = g->frame;
        if (x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h) return &*g;
    }
    return nullptr;
}

} // namespace workspace::workspace_controller
