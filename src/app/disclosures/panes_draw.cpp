#include "app/disclosures/panes_draw.hpp"

#include "app/disclosures/actions.hpp"
#include "app/disclosures/store.hpp"
#include "app/disclosures/table_draw.hpp"
#include "app/input/actions.hpp"
#include "app/shell/app.hpp"
#include "congress/calendar.hpp"

#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace app::congress_draw {
namespace {

using action_range::CongressPane;
using action_range::CongressRefresh;
using congress_paint::Painter;
using congress_ui::CongressView;
using congress_ui::Live;
using congress_ui::ScrollRegion;
using ui::Color32;

constexpr double statusReserve = 35;
constexpr double scrollbarWidth = 10;
constexpr double rowsRegionMinimum = 32; // points below the rows top that keep the header fixed

constexpr std::string_view termsTitle = "The Senate search asks you to accept its terms";
constexpr std::string_view termsNote =
    "Accept to search the Senate's reports, or go on with the House alone.";
constexpr double termsHeight = 96;

// While a run waits for the Senate's terms: the question and its three answers.
double termsBox(Painter& p, bool paint, double width) {
    if (!paint) return termsHeight;
    const ui::Rect box{10, 8, std::max(width - 20, 0.0), termsHeight - 12};
    p.fill(p.palette.accentTint, box, 6);
    p.text(ui::Font::sans, ui::Weight::medium, p.palette.text, termsTitle, 22, 18, 12, box.w - 24);
    p.text(ui::Font::sans, ui::Weight::regular, p.palette.secondaryText, termsNote, 22, 38, 11, box.w - 24);
    struct Answer {
        std::int32_t action;
        std::string_view label;
    };
    constexpr std::array<Answer, 3> answers{{
        {action_range::id(CongressRefresh::reviewTerms), "Review terms"},
        {action_range::id(CongressRefresh::acceptTerms), "Accept & continue"},
        {action_range::id(CongressRefresh::houseOnly), "House only"},
    }};
    double x = 22;
    for (const Answer& a : answers) {
        const double w = std::max(p.width(ui::Font::sans, ui::Weight::medium, a.label, 11) + 20, 40.0);
        p.button(a.action, a.label, false, x, 58, w);
        x += w + 6;
    }
    return termsHeight;
}

bool anyFilter(const congress::TradeFilter& f) {
    return !f.text.empty() || f.party || f.chamber || f.side || f.trackedOnly || f.tickersOnly;
}

double feedHeader(Painter& p, const App& app, const Live& st, bool paint, double width, double top) {
    const congress::TradeFilter& f = st.filter;
    struct FilterButton {
        std::int32_t action;
        std::string_view label;
        bool active;
    };
    const bool running = app.congress.initialised && app.congress.disclosures.running();
    const std::array<FilterButton, 10> buttons{{
        {action_range::id(CongressPane::all), "ALL", !anyFilter(f)},
        {action_range::id(CongressPane::democrat), "DEM", f.party == congress::Party::democrat},
        {action_range::id(CongressPane::republican), "REP", f.party == congress::Party::republican},
        {action_range::id(CongressPane::independent), "IND", f.party == congress::Party::independent},
        {action_range::id(CongressPane::house), "HOUSE", f.chamber == congress::Chamber::house},
        {action_range::id(CongressPane::senate), "SENATE", f.chamber == congress::Chamber::senate},
        {action_range::id(CongressPane::buys), "BUYS", f.side == congress::TxType::purchase},
        {action_range::id(CongressPane::sells), "SELLS", f.side == congress::TxType::sale},
        {action_range::id(CongressPane::tickers), "TICKERS", f.tickersOnly},
        {running ? action_range::id(CongressRefresh::stop)
                 : action_range::id(actions::Chrome::disclosureRefresh),
         running ? "Stop" : "Refresh", running},
    }};
    double x = 10;
    double y = top + 8;
    for (const FilterButton& b : buttons) {
        const double w = std::max(p.width(ui::Font::sans, ui::Weight::medium, b.label, 11) + 20, 40.0);
        if (x + w > width - 10 && x > 10) {
            x = 10;
            y += 29;
        }
        if (paint) p.button(b.action, b.label, b.active, x, y, w);
        x += w + 4;
    }
    const std::string newest =
        st.newestFiled ? "Newest " + *st.newestFiled : std::string{"Newest unavailable"};
    std::string_view status = app.congress.statusLine;
    constexpr std::string_view lead = "Official disclosures \u00b7 ";
    if (status.starts_with(lead)) status.remove_prefix(lead.size());
    if (status.empty()) status = "Local snapshot";
    const double newestWidth = p.width(ui::Font::mono, ui::Weight::regular, newest, 10);
    const double statusWidth = p.width(ui::Font::mono, ui::Weight::regular, status, 10);
    double textX = x + 4;
    double textY = y + 7;
    if (textX + newestWidth + statusWidth + 24 > width) {
        textX = 14;
        textY = y + 25 + 8;
        y += 25;
    }
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.mutedText, newest, textX, textY, 10,
               width - textX - 14);
        const double statusX = textX + newestWidth + 10;
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.mutedText, status, statusX, textY, 10,
               std::max(width - statusX - 14, 0.0));
    }
    return y - top + 24 + 8 + top;
}

std::string netText(double net) {
    return fmt::format("est. net ${}{:.1f}M", net >= 0 ? "+" : "-", std::fabs(net) / 1'000'000);
}

// The header height of the older paged layout on a ticker feed: one line when its title and
// summary fitted side by side, else two.
double pagedTickerHeader(const Painter& p, const Live& st, double width) {
    const congress::TradeSummary& s = st.tickerSummary;
    const std::string title = *st.filter.ticker + " US Equity";
    const std::string summary = fmt::format("{} members \u00b7 {} buys / {} sells \u00b7 {}", s.politicians,
                                            s.purchases, s.sales, netText(s.netFlow));
    return p.width(ui::Font::mono, ui::Weight::regular, title, 12) +
                       p.width(ui::Font::mono, ui::Weight::regular, summary, 12) + 48 <
                   width
               ? 37
               : 59;
}

double tickerHeader(Painter& p, const Live& st, bool paint, double width, double top) {
    const std::string title = *st.filter.ticker + " US Equity";
    const double titleWidth = p.width(ui::Font::mono, ui::Weight::medium, title, 12);
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::medium, p.palette.accent, title, 14, top + 12, 12, width - 28);
        p.control(action_range::id(CongressPane::tickerChart), title,
                  {14, top + 9, std::min(titleWidth + 14, width - 14), 20}, true);
    }
    const congress::TradeSummary& s = st.tickerSummary;
    const std::array<std::string, 4> labels{fmt::format("{} members", s.politicians),
                                            fmt::format("{} buys", s.purchases),
                                            fmt::format("{} sells", s.sales), netText(s.netFlow)};
    double all = 0;
    for (const std::string& label : labels)
        all += p.width(ui::Font::mono, ui::Weight::regular, label, 12) + 12;
    const bool beside = titleWidth + 30 + all < width - 14;
    return p.statLabels(labels, paint, width, beside ? titleWidth + 30 : 14, top + (beside ? 12 : 35));
}

double directoryHeader(Painter& p, const Live& st, bool paint, double width, double top) {
    const congress::TradeFilter& f = st.filter;
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.secondaryText, "Search:", 14, top + 15, 12, 60);
        p.input(action_range::id(CongressPane::searchInput), f.text, "Search politicians",
                {76, top + 8, std::clamp(width - 92, 60.0, 210.0), 25});
    }
    const bool filtered = !f.text.empty() || f.party || f.chamber || f.trackedOnly;
    const std::string all = fmt::format("{} politicians", st.politicians.size());
    const std::string matches = filtered ? fmt::format("{} matches", st.directory.size()) : "No filters";
    const std::array<std::string, 2> labels{all, matches};
    double y = width > 540 ? p.statLabels(labels, paint, width, 302, top + 15)
                           : p.statLabels(labels, paint, width, 14, top + 41);
    if (!filtered) return y;
    struct Chip {
        std::int32_t action;
        std::string_view label;
        bool active;
    };
    std::vector<Chip> chips;
    if (f.party) {
        constexpr std::array<Chip, 4> parties{
            {{action_range::id(CongressPane::democrat), "DEM", true},
             {action_range::id(CongressPane::republican), "REP", true},
             {action_range::id(CongressPane::independent), "IND", true},
             {action_range::id(CongressPane::cycleParty), "UNKNOWN", true}}};
        chips.push_back(parties[static_cast<std::size_t>(*f.party)]);
    }
    if (f.chamber)
        chips.push_back(*f.chamber == congress::Chamber::house
                            ? Chip{action_range::id(CongressPane::house), "HOUSE", true}
                            : Chip{action_range::id(CongressPane::senate), "SENATE", true});
    if (f.trackedOnly) chips.push_back({action_range::id(CongressPane::trackedOnly), "TRACKED", true});
    chips.push_back({action_range::id(CongressPane::resetFilter), "ALL", false});
    double x = 14;
    double rowY = y - 24 + 4;
    for (const Chip& c : chips) {
        const double w = std::max(p.width(ui::Font::sans, ui::Weight::medium, c.label, 11) + 20, 40.0);
        if (x + w > width - 10 && x > 14) {
            x = 14;
            rowY += 29;
        }
        if (paint) p.button(c.action, c.label, c.active, x, rowY, w);
        x += w + 4;
    }
    return rowY + 33;
}

std::string_view partyName(congress::Party party) {
    constexpr std::array<std::string_view, 4> names{"Democrat", "Republican", "Independent", "Party unknown"};
    return names[static_cast<std::size_t>(party)];
}

double profileHeader(Painter& p, App& app, Live& st, bool paint, double width, double top) {
    const base::Result<congress::profile::Model*> loaded = congress_ui::ensureProfile(app);
    if (!loaded) {
        congress_ui::setFailure(st, loaded.error());
        if (paint)
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.secondaryText,
                   loaded.error() == base::Error::PoliticianNotFound
                       ? "No politician matches. Try POL with a last name."
                       : "Profile unavailable. See disclosure status below.",
                   14, top + 12, 12, width - 28);
        return top + 38;
    }
    congress::profile::Model& model = **loaded;
    congress_ui::updateProfileStatistics(app, model);
    const congress::PoliticianSummary& who = model.politician;
    const double nameWidth = p.width(ui::Font::mono, ui::Weight::medium, who.name, 15);
    std::string subtitle = fmt::format("{} \u00b7 {} {}", partyName(who.party),
                                       congress::chamberText(who.chamber), who.state.value_or(""));
    if (who.district && !who.district->empty()) subtitle += " (" + *who.district + ")";
    const double subtitleWidth = p.width(ui::Font::mono, ui::Weight::regular, subtitle, 12);
    const bool beside = width > 850 && nameWidth + 24 + subtitleWidth < width - 146;
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::medium, p.partyColor(who.party), who.name, 14, top + 9, 15,
               std::min(nameWidth + 12, std::max(width - 146, 1.0)));
        const double bx = std::max(width - 127, 14.0);
        p.button(action_range::id(CongressPane::trackProfile),
                 st.profileTracked ? "\u2605 TRACKED" : "\u2606 TRACK", st.profileTracked, bx, top + 8, 113);
        p.tip(action_range::id(CongressPane::trackProfile),
              "Alert me when this politician files a new trade");
        if (beside)
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.text, subtitle, nameWidth + 24, top + 12,
                   12, width - nameWidth - 24 - 146);
        else
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.text, subtitle, 14, top + 36, 12,
                   width - 28);
    }
    const congress::profile::Statistics empty;
    const congress::profile::Statistics& stats = model.statistics ? *model.statistics : empty;
    const bool scored = stats.scored > 0;
    struct Stat {
        std::string text;
        Color32 color;
    };
    const std::array<Stat, 5> items{{
        {fmt::format("Trades {}", model.trades.size()), p.palette.text},
        {fmt::format("Scored {}", stats.scored), p.palette.secondaryText},
        {scored ? fmt::format("Est. return {}{:.1f}%", stats.weightedReturn >= 0 ? "+" : "",
                              stats.weightedReturn * 100)
                : std::string{"Est. return n/a"},
         scored ? (stats.weightedReturn >= 0 ? p.palette.positive : p.palette.negative) : p.palette.text},
        {scored ? fmt::format("Hit rate {:.1f}%", stats.hitRate * 100) : std::string{"Hit rate n/a"},
         p.palette.secondaryText},
        {fmt::format("Avg lag {:.1f}d", stats.averageLag),
         stats.averageLag > 45 ? p.palette.negative : p.palette.secondaryText},
    }};
    double x = 14;
    double y = top + (beside ? 38 : 58);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double w = p.width(ui::Font::mono, ui::Weight::regular, items[i].text, 12);
        if (x + w > width - 14 && x > 14) {
            x = 14;
            y += 21;
        }
        if (paint) {
            p.text(ui::Font::mono, ui::Weight::regular, items[i].color, items[i].text, x, y, 12,
                   width - x - 14);
            if (i == 2) {
                p.control(action_range::id(CongressPane::estimatedReturn), "Estimated directional return",
                          {x, y - 2, w, 18}, true);
                p.tip(action_range::id(CongressPane::estimatedReturn),
                      "Amount-weighted directional return from each trade date to latest real price (buys "
                      "long, sells "
                      "short). Disclosure amounts are value bands, not portfolio positions.");
            }
        }
        x += w + 18;
    }
    y += 21;
    x = 14;
    const std::string_view most = "Most traded:";
    if (paint)
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.secondaryText, most, x, y, 12, width - 28);
    x += p.width(ui::Font::mono, ui::Weight::regular, most, 12) + 12;
    const std::size_t shown = std::min(model.topTickers.size(), congress_ui::profileTickersShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string label =
            fmt::format("{}({})", model.topTickers[i].ticker, model.topTickers[i].trades);
        const double w = p.width(ui::Font::mono, ui::Weight::regular, label, 12);
        if (x + w > width - 14 && x > 14) {
            x = 14;
            y += 21;
        }
        if (paint) {
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.accent, label, x, y, 12, width - x - 14);
            p.control(action_range::id(CongressPane::profileTicker) + static_cast<std::int32_t>(i), label,
                      {x, y - 1, w, 18}, true);
        }
        x += w + 12;
    }
    y += 21;
    if (stats.scored < model.trades.size()) {
        std::string partial =
            fmt::format("{} \u00b7 prices {}/{} tickers \u00b7 {} unscored",
                        scored ? "Partial estimate" : "Returns unavailable", stats.historySymbols,
                        model.tickers.size(), model.trades.size() - stats.scored);
        if (paint)
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.mutedText, partial, 14, y, 12, width - 28);
        y += 20;
    }
    return y + 4;
}

double alertsHeader(Painter& p, const Live& st, bool paint, double width, double top) {
    const bool narrow = width < 320;
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::regular,
               st.unread > 0 ? p.palette.accent : p.palette.secondaryText,
               fmt::format("{} unread", st.unread), 14, top + 14, 12, 86);
        p.button(action_range::id(CongressPane::markRead), "MARK READ", false, 104, top + 8, 94);
        p.button(action_range::id(CongressPane::unseenOnly), "Unread only", st.unseenOnly, narrow ? 14 : 205,
                 top + (narrow ? 40 : 8), 94);
    }
    return top + (narrow ? 75 : 42);
}

double listHeader(Painter& p, App& app, Live& st, bool paint, double width) {
    double top = 0;
    if (app.congress.initialised &&
        app.congress.disclosures.stage == congress::ingest::Stage::consentRequired)
        top = termsBox(p, paint, width);
    switch (st.view) {
    case CongressView::feed:
        return st.filter.ticker ? tickerHeader(p, st, paint, width, top)
                                : feedHeader(p, app, st, paint, width, top);
    case CongressView::directory:
        return directoryHeader(p, st, paint, width, top);
    case CongressView::profile:
        return profileHeader(p, app, st, paint, width, top);
    case CongressView::alerts:
        return alertsHeader(p, st, paint, width, top);
    }
    return top;
}

// A page of the older paged layout becomes a point offset once.
void applyPendingPage(const Painter& p, Live& st, double width, double height, double reserve,
                      double headerHeight, double scale) {
    if (!st.pendingPage) return;
    const std::uint64_t page = *std::exchange(st.pendingPage, std::nullopt);
    double x = width < 275 ? 63 : 35;
    double y = 30;
    double g = headerHeight;
    switch (st.view) {
    case CongressView::directory:
        x = reserve;
        g = width > 540 ? 43 : 65;
        y = g + 22;
        break;
    case CongressView::alerts:
        x = reserve;
        y = headerHeight + 22;
        break;
    case CongressView::feed:
        if (st.filter.ticker) g = pagedTickerHeader(p, st, width);
        break;
    case CongressView::profile:
        break;
    }
    const auto rows = static_cast<std::int64_t>(
        std::clamp(std::floor((std::max(height - x - 6 / scale, 0.0) - y) / 18), 1.0, 50.0));
    const double t = headerHeight + 23;
    if (page == 0 && st.verticalOffset < g + 23) return;
    const std::int64_t last = st.total > 0 ? (st.total - 1) / rows : 0;
    const double middle =
        st.total > 0
            ? static_cast<double>(std::min<std::int64_t>(static_cast<std::int64_t>(page), last) * rows)
            : 0;
    st.verticalOffset = t + 16 * middle + std::max(st.verticalOffset - g - 23, 0.0) * 16 / 18;
}

// Keeps the same rows in view when the header starts or stops scrolling with them.
void chooseRegion(Live& st, double available, double t) {
    const ScrollRegion next = available - t >= rowsRegionMinimum ? ScrollRegion::rows : ScrollRegion::body;
    const double k = st.headerHeight > 0 ? st.headerHeight : t;
    const ScrollRegion was = st.region;
    if (was == ScrollRegion::rows && next == ScrollRegion::body) {
        if (st.verticalOffset > 0) st.verticalOffset += t;
    } else if (was != ScrollRegion::rows && next == ScrollRegion::rows) {
        st.verticalOffset = std::max(st.verticalOffset - k, 0.0);
    } else if (was == ScrollRegion::body && next == ScrollRegion::body) {
        if (st.verticalOffset >= k) st.verticalOffset += t - k;
    }
    st.region = next;
    st.headerHeight = t;
    st.bodyHeight = next == ScrollRegion::rows ? available - t : available;
}

} // namespace

void draw(App& app, double width, double height) {
    Live& st = congress_ui::live(app);
    Painter p{app, st};
    p.fill(p.palette.panel, {0, 0, width, height}, 8);
    if (const base::Result<void> reloaded = congress_ui::reload(app); !reloaded)
        congress_ui::setFailure(st, reloaded.error());
    const double scale = app.ui.verticalScale;
    const std::string_view failure = congress_ui::shownFailure(app, st);
    const double reserve = failure.empty() && st.notice.empty() ? 0 : statusReserve;
    const double headerHeight = listHeader(p, app, st, false, width);
    const double t = headerHeight + 23;
    st.paneWidth = width;
    applyPendingPage(p, st, width, height, reserve, headerHeight, scale);

    const double available = std::max(height - reserve - 6 / scale, 0.0);
    chooseRegion(st, available, t);
    st.rowsTop = t;
    st.rowsPerPage = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(st.bodyHeight / congress_ui::rowHeight)), 1,
        congress_ui::maxRowsPerPage);
    const bool body = st.region == ScrollRegion::body;
    const double content =
        std::min(static_cast<double>(std::max<std::int64_t>(st.total, 1)) * congress_ui::rowHeight +
                     (body ? t : 0) + 8,
                 9e12);
    st.maxVertical = std::max(content - st.bodyHeight, 0.0);
    st.maxValid = true;
    st.verticalOffset = std::clamp(st.verticalOffset, 0.0, st.maxVertical);
    std::int64_t first = static_cast<std::int64_t>(
        std::floor(std::max(st.verticalOffset - (body ? t : 0), 0.0) / congress_ui::rowHeight));
    first = st.total > 0 ? std::min(first, st.total - 1) : 0;
    const std::int64_t wanted = std::min<std::int64_t>(st.rowsPerPage + 2, congress_ui::maxWindowRows);
    if (st.view == CongressView::directory) {
        st.windowStart = first;
    } else if (first != st.windowStart || st.windowSize != wanted) {
        if (const base::Result<void> loaded = congress_ui::loadWindow(app, first); !loaded)
            congress_ui::setFailure(st, loaded.error());
    }
    st.page = static_cast<std::uint64_t>(st.windowStart / std::max<std::int64_t>(st.rowsPerPage, 1));
    st.moreBelow = st.verticalOffset < st.maxVertical;
    st.drawnIds.clear();
    st.drawnView = st.view;

    if (!body) {
        p.setBand(0, 0, available);
        p.clip({0, 0, width - 12, t});
        listHeader(p, app, st, true, width);
        congress_paint::drawTable(p, app, st, congress_paint::Part::header, width, headerHeight);
        p.unclip();
        p.setBand(st.verticalOffset, t, available);
        p.clip({0, t, width - 12, st.bodyHeight});
        congress_paint::drawTable(p, app, st, congress_paint::Part::rows, width, headerHeight);
        p.unclip();
    } else {
        p.setBand(st.verticalOffset, 0, available);
        p.clip({0, 0, width - 12, st.bodyHeight});
        listHeader(p, app, st, true, width);
        congress_paint::drawTable(p, app, st, congress_paint::Part::all, width, headerHeight);
        p.unclip();
    }
    p.setBand(0, 0, 1e300);

    p.scrollbar(ui::ScrollbarKind::congressVertical, ui::Axis::vertical,
                {width - scrollbarWidth, body ? 0 : t, scrollbarWidth, st.bodyHeight}, st.verticalOffset,
                st.maxVertical, st.bodyHeight);
    p.scrollbar(ui::ScrollbarKind::congressHorizontal, ui::Axis::horizontal,
                {14, available, std::max(width - 28, 0.0), 6 / scale}, st.horizontalOffset,
                std::max(st.contentWidth - width + 28, 0.0), std::max(width - 28, 1.0));

    // Read again: a window load above may have replaced the failure the reserve was sized for.
    const std::string_view shown = congress_ui::shownFailure(app, st);
    const std::string_view message = shown.empty() ? std::string_view{st.notice} : shown;
    if (!message.empty()) {
        p.clip({14, height - 26, std::max(width - 28, 1.0), 17});
        p.text(ui::Font::sans, ui::Weight::regular, shown.empty() ? p.palette.mutedText : p.palette.negative,
               message, 14, height - 26, 11, std::max(width - 28, 1.0));
        p.unclip();
    }
}

std::string shortDollars(std::uint64_t dollars) {
    if (dollars < 1000) return fmt::format("{}", dollars);
    if (dollars >= 1'000'000 && dollars % 1'000'000 < 2) return fmt::format("{}M", dollars / 1'000'000);
    return fmt::format("{}K", (dollars + 1) / 1000);
}

std::string shortText(std::string_view text, std::size_t characters) {
    if (!base::utf8::valid(text)) return "\u2014";
    std::size_t count = 0;
    std::size_t cutAt = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count + 1 == characters) cutAt = i;
        ++count;
    }
    if (count <= characters) return std::string{text};
    return std::string{text.substr(0, characters == 0 ? 0 : cutAt)} + "\u2026";
}

std::string dateText(std::string_view date) {
    if (date.size() < 10) return "\u2014";
    return fmt::format("{}/{}/{}", date.substr(5, 2), date.substr(8, 2), date.substr(2, 2));
}

std::string amountText(const std::optional<congress::AmountRange>& amount) {
    if (!amount) return "n/a";
    if (!amount->max) return ">$" + shortDollars(amount->min == 0 ? 0 : amount->min - 1);
    return "$" + shortDollars(amount->min) + "-$" + shortDollars(*amount->max);
}

std::string alertTime(std::int64_t unixSeconds) {
    const congress::calendar::Date d = congress::calendar::civilDate(unixSeconds);
    if (d.year > 9999) return "\u2014";
    const std::int64_t secondOfDay = ((unixSeconds % 86400) + 86400) % 86400;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", d.year, d.month, d.day, secondOfDay / 3600,
                       secondOfDay % 3600 / 60);
}

} // namespace app::congress_draw
