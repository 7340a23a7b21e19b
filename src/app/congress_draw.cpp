#include "app/congress_draw.hpp"

#include "app/actions.hpp"
#include "app/app.hpp"
#include "app/congress_view.hpp"
#include "platform/kesto.h"
#include "ui/draw.hpp"

#include "base/utf8.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

namespace app::congress_draw {
namespace {

using ui::Color32;
using ui::Rect;

constexpr double pad = 12;
constexpr double barHeight = 34;
constexpr double buttonWidth = 96;
constexpr double buttonHeight = 24;
constexpr double titleSize = 13;
constexpr double bodySize = 12;
constexpr double rowHeight = 22;
constexpr double headerRowHeight = 24;
constexpr double termsHeight = 112;
constexpr double termsButtonWidth = 140;
constexpr double termsButtonGap = 8;

constexpr std::string_view title = "Congress disclosures";
constexpr std::string_view termsTitle = "The Senate search asks you to accept its terms";
constexpr std::string_view termsNote =
    "Accept to search the Senate's reports, or go on with the House alone.";
constexpr std::string_view emptyFeed =
    "No disclosed trades stored yet. Refresh to fetch the official filings.";

// Fixed columns keep their width; the politician and the asset share what is left, 3 : 2.
struct Column {
    std::string_view label;
    double width; // points; 0 for a shared column
    double share;
};
constexpr std::array<Column, 7> columns{{
    {"Filed", 86, 0},
    {"Politician", 0, 3},
    {"Ticker", 50, 0},
    {"Asset", 0, 2},
    {"Side", 72, 0},
    {"Amount", 82, 0},
    {"Traded", 86, 0},
}};

class Painter {
public:
    explicit Painter(App& app) : app_(app), s_(app.ui.verticalScale), palette_(app.ui.palette) {}

    void fill(Color32 color, Rect r, double radius = 0) const {
        kesto_rect(color, r.x, r.y * s_, r.w, r.h * s_, radius);
    }
    void line(Color32 color, double x1, double y1, double x2, double y2) const {
        kesto_line(color, x1, y1 * s_, x2, y2 * s_, 1);
    }
    double width(std::string_view text, double size) const {
        const std::string owned{text};
        return kesto_text_width(0, 0, owned.c_str(), size);
    }
    // Text vertically centred on `centre`, cut to `maxWidth` with an ellipsis.
    void text(std::string_view text, ui::Weight weight, Color32 color, double x, double centre, double size,
              double maxWidth = 1e9) const {
        std::string owned = base::utf8::cutCopy(text, ui::maxDrawnTextBytes);
        if (width(owned, size) > maxWidth) {
            while (!owned.empty() && width(owned + "\u2026", size) > maxWidth)
                owned = std::string{base::utf8::cut(owned, owned.size() - 1)};
            owned += "\u2026";
        }
        const double top = centre * s_ - kesto_text_height(0, 0, size) / 2;
        kesto_text(static_cast<std::int32_t>(weight), 0, color, owned.c_str(), x, top, size);
    }
    // A core-drawn face under an invisible native button.
    void button(ui::ActionId action, std::string_view label, Rect r) const {
        const double shift = ui::draw::buttonFace(app_.ui, action, ui::draw::ButtonState::normal, r);
        const double w = width(label, bodySize);
        text(label, ui::Weight::semibold, palette_.text, r.x + (r.w - w) / 2, r.y + r.h / 2 + shift,
             bodySize);
        ui::draw::kesto_control(app_.ui, ui::surface::workspace, action, label, ui::style::none, r);
    }

    App& app_;
    const double s_;
    const ui::theme::Palette& palette_;
};

std::string amountText(const std::optional<congress::AmountRange>& amount) {
    if (!amount) return "\u2014";
    const auto compact = [](std::uint64_t dollars) {
        if (dollars >= 1'000'000) return fmt::format("${:.1f}M", static_cast<double>(dollars) / 1e6);
        if (dollars >= 1'000) return fmt::format("${}K", (dollars + 500) / 1000);
        return fmt::format("${}", dollars);
    };
    if (!amount->max) return "Over " + compact(amount->min);
    return compact(amount->min) + "\u2013" + compact(*amount->max);
}

Color32 sideColor(const Painter& p, congress::TxType side) {
    if (side == congress::TxType::purchase) return p.palette_.positive;
    if (side == congress::TxType::sale || side == congress::TxType::salePartial) return p.palette_.negative;
    return p.palette_.secondaryText;
}

std::string_view sideText(congress::TxType side) {
    switch (side) {
    case congress::TxType::purchase:
        return "Buy";
    case congress::TxType::sale:
        return "Sell";
    case congress::TxType::salePartial:
        return "Sell (part)";
    case congress::TxType::exchange:
        return "Exchange";
    case congress::TxType::other:
        break;
    }
    return "Other";
}

// The newest trades by filing date; read again only when the store or the row count changed.
const congress::Rows<congress::TradeRow>* feed(App& app, std::int64_t limit) {
    congress::Db* db = congress_view::init(app);
    if (!db) return nullptr;
    FeedCache& cache = app.congress.feed;
    if (cache.loaded && cache.storeRevision == app.congress.storeRevision &&
        cache.generation == app.congress.generation && cache.limit >= limit)
        return &cache.rows;
    congress::TradeFilter filter;
    filter.limit = std::clamp<std::int64_t>(limit, 1, congress::maxTradeLimit);
    ++cache.reads;
    auto rows = db->queryTrades(filter);
    if (!rows) {
        app.congress.message = std::string{congress::failureText(rows.error())};
        return nullptr;
    }
    cache = {.storeRevision = app.congress.storeRevision,
             .generation = app.congress.generation,
             .limit = filter.limit,
             .loaded = true,
             .rows = std::move(*rows),
             .reads = cache.reads};
    return &cache.rows;
}

void drawBar(const Painter& p, const App& app, double width) {
    p.fill(p.palette_.subtleFill, {0, 0, width, barHeight});
    p.text(title, ui::Weight::semibold, p.palette_.text, pad, barHeight / 2, titleSize);
    const double statusX = pad + p.width(title, titleSize) + pad;
    const bool running = app.congress.initialised && app.congress.disclosures.running();
    const Rect button{width - pad - buttonWidth, (barHeight - buttonHeight) / 2, buttonWidth, buttonHeight};
    std::string_view status = app.congress.statusLine;
    if (status.empty()) status = "Official disclosures";
    p.text(status, ui::Weight::regular, p.palette_.secondaryText, statusX, barHeight / 2, bodySize,
           std::max(0.0, button.x - pad - statusX));
    p.button(running ? congress_view::runStop : actions::id::disclosureRefresh, running ? "Stop" : "Refresh",
             button);
    p.line(p.palette_.separator, 0, barHeight, width, barHeight);
}

double drawTerms(const Painter& p, double width, double top) {
    const Rect box{pad, top + pad, std::max(0.0, width - 2 * pad), termsHeight};
    p.fill(p.palette_.accentTint, box, 8);
    p.text(termsTitle, ui::Weight::semibold, p.palette_.text, box.x + pad, box.y + 22, titleSize,
           box.w - 2 * pad);
    p.text(termsNote, ui::Weight::regular, p.palette_.secondaryText, box.x + pad, box.y + 44, bodySize,
           box.w - 2 * pad);
    struct TermsButton {
        ui::ActionId action;
        std::string_view label;
    };
    constexpr std::array<TermsButton, 3> buttons{{
        {congress_view::runReviewTerms, "Review terms"},
        {congress_view::runAcceptTerms, "Accept & continue"},
        {congress_view::runHouseOnly, "House only"},
    }};
    double x = box.x + pad;
    for (const TermsButton& b : buttons) {
        p.button(b.action, b.label, {x, box.y + box.h - pad - buttonHeight, termsButtonWidth, buttonHeight});
        x += termsButtonWidth + termsButtonGap;
    }
    return box.y + box.h;
}

void drawFeed(App& app, const Painter& p, double width, double top, double height) {
    const double tableWidth = std::max(0.0, width - 2 * pad);
    const auto visible =
        static_cast<std::int64_t>(std::max(0.0, (height - top - headerRowHeight) / rowHeight)) + 1;
    const congress::Rows<congress::TradeRow>* rows = feed(app, visible);
    if (!rows) {
        p.text(app.congress.message.empty() ? std::string_view{congress_view::noSnapshotText}
                                            : std::string_view{app.congress.message},
               ui::Weight::regular, p.palette_.mutedText, pad, top + 24, bodySize, tableWidth);
        return;
    }
    if (rows->empty()) {
        p.text(emptyFeed, ui::Weight::regular, p.palette_.mutedText, pad, top + 24, bodySize, tableWidth);
        return;
    }
    double fixed = 0;
    double shares = 0;
    for (const Column& column : columns) {
        fixed += column.width;
        shares += column.share;
    }
    const double shared = std::max(0.0, tableWidth - fixed) / shares;
    std::array<double, columns.size()> xs{};
    std::array<double, columns.size()> widths{};
    double x = pad;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        xs[c] = x;
        widths[c] = columns[c].width > 0 ? columns[c].width : columns[c].share * shared;
        x += widths[c];
    }
    const auto columnWidth = [&](std::size_t c) { return std::max(0.0, widths[c] - 8); };
    for (std::size_t c = 0; c < columns.size(); ++c)
        p.text(columns[c].label, ui::Weight::medium, p.palette_.mutedText, xs[c], top + headerRowHeight / 2,
               bodySize - 1, columnWidth(c));
    double y = top + headerRowHeight;
    p.line(p.palette_.separator, pad, y, pad + tableWidth, y);
    for (const congress::TradeRow& row : *rows) {
        if (y >= height) break;
        const double centre = y + rowHeight / 2;
        const std::string politician = fmt::format("{} ({}-{})", row.politicianName,
                                                   congress::partyText(row.party), row.state.value_or("?"));
        p.text(row.filedDate, ui::Weight::regular, p.palette_.secondaryText, xs[0], centre, bodySize,
               columnWidth(0));
        p.text(politician, ui::Weight::regular, p.palette_.text, xs[1], centre, bodySize, columnWidth(1));
        p.text(row.ticker.value_or("\u2014"), ui::Weight::semibold, p.palette_.text, xs[2], centre, bodySize,
               columnWidth(2));
        p.text(row.assetName, ui::Weight::regular, p.palette_.secondaryText, xs[3], centre, bodySize,
               columnWidth(3));
        p.text(sideText(row.side), ui::Weight::medium, sideColor(p, row.side), xs[4], centre, bodySize,
               columnWidth(4));
        p.text(amountText(row.amount), ui::Weight::regular, p.palette_.text, xs[5], centre, bodySize,
               columnWidth(5));
        p.text(row.txDate, ui::Weight::regular, p.palette_.secondaryText, xs[6], centre, bodySize,
               columnWidth(6));
        y += rowHeight;
    }
}

} // namespace

void draw(App& app, double width, double height) {
    const Painter p{app};
    drawBar(p, app, width);
    double top = barHeight;
    if (app.congress.initialised &&
        app.congress.disclosures.stage == congress::ingest::Stage::consentRequired)
        top = drawTerms(p, width, top) + pad;
    drawFeed(app, p, width, top, height);
}

} // namespace app::congress_draw
