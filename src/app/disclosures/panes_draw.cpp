#include "app/disclosures/panes_draw.hpp"

#include "app/disclosures/actions.hpp"
#include "app/disclosures/store.hpp"
#include "app/disclosures/table_draw.hpp"
#include "app/input/actions.hpp"
#include "app/shell/app.hpp"
#include "congress/calendar.hpp"

#include "base/clock_units.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <fmt/format.h>

namespace app::congress_draw {
namespace {

using namespace base::clock_units;
using action_range::CongressPane;
using action_range::CongressRefresh;
using congress_paint::buttonGap;
using congress_paint::controlHeight;
using congress_paint::headsHeight;
using congress_paint::inset;
using congress_paint::labelSize;
using congress_paint::Painter;
using congress_paint::percent;
using congress_paint::statBelow;
using congress_paint::statGap;
using congress_paint::textSize;
using congress_ui::CongressView;
using congress_ui::Live;
using congress_ui::ScrollRegion;
using ui::Color32;

constexpr double statusReserve = 35;
constexpr double scrollbarWidth = 10;
constexpr double rowsRegionMinimum = 32; // points below the rows top that keep the header fixed
// The pane's corner; the horizontal scrollbar's thickness in pixels; the room the clipped header
// and rows leave for the vertical scrollbar; the room below the last row.
constexpr double paneRadius = 8, scrollbarThickness = 6, scrollbarRoom = 12, rowsBottom = 8;
// The content's height is held below this, where a double still counts single points exactly.
constexpr double maxContentHeight = 9e12;
// The status line, its top this far above the pane's bottom.
constexpr double statusTop = 26, statusHeight = 17;

// A header's first line: its controls' top and its text's; the second line's text.
constexpr double controlTop = 8, titleTop = 12, secondLineTop = 36;
// A header's rows of buttons keep this far from either edge and step down this much when they wrap.
constexpr double buttonMargin = 10, buttonRowStep = 29;
// A profile's name: its size and its top.
constexpr double nameSize = 15, nameTop = 9;
// The small text of the feed's newest filing and status.
constexpr double smallSize = 10;

constexpr std::string_view termsTitle = "The Senate search asks you to accept its terms";
constexpr std::string_view termsNote =
    "Accept to search the Senate's reports, or go on with the House alone.";
// The terms box: its height with the room around it; the box's margin from the pane's sides, the
// gaps above and below it, its corner and its text's inset; the title's, the note's and the
// answers' tops, and the gap between two answers.
constexpr double termsHeight = 96;
constexpr double termsMargin = 10, termsTop = 8, termsBottom = 4, termsRadius = 6, termsTextInset = 12;
constexpr double termsTextLeft = termsMargin + termsTextInset, termsTitleTop = 18, termsNoteTop = 38,
                 termsAnswersTop = 58, termsAnswerGap = 6;

// The feed's header: the newest filing's gap after the buttons and its drop to their text line,
// the status's gap after it, and the wrapped line's drop below the buttons; the last row's height,
// below which the header keeps the room it keeps above its first.
constexpr double newestGap = 4, newestDrop = 7, statusGap = 10, wrappedDrop = 8, feedRowHeight = 24;

// The older paged layout of a ticker feed: the room between its title and summary on one line,
// and its header's height on one line and on two.
constexpr double pagedTitleRoom = 48, pagedOneLine = 37, pagedTwoLines = 59;
// A ticker feed's title: its chart control's top, its padding and height; the statistics' gap
// after the title, or their top below it.
constexpr double tickerControlTop = 9, tickerControlPadding = 14, tickerControlHeight = 20,
                 tickerStatsGap = 30, tickerStatsBelow = 35;

// The directory's header: the search label's top and width, the field's left and the room right
// of it, the field's narrowest and widest; the statistics' left beside the field or top below it;
// the filter chips' drop below the statistics and the room below them.
constexpr double searchTop = 15, searchLabelWidth = 60, searchLeft = 76, searchRoom = 92, searchMinWidth = 60,
                 searchMaxWidth = 210, directoryStatsLeft = 302, directoryStatsBelow = 41, chipsDrop = 4,
                 chipsBottom = 33;
// Above this width the directory's statistics fit beside the search field.
constexpr double wideDirectory = 540;

// A profile: the height of its failure line; above this width the subtitle may stand beside the
// name, with this gap; the room kept right of the name for the track button, its place from the
// right edge and its width.
constexpr double profileFailureHeight = 38, wideProfile = 850, subtitleGap = 24, nameRoom = 12,
                 trackRoom = 146, trackRight = 127, trackWidth = 113;
// A profile's statistics: their top beside or below the subtitle, a line's pitch, the gap between
// two statistics, the controls' raise above the text and height; the partial estimate's line and
// the room below the header.
constexpr double statsBeside = 38, statsBelow = 58, profilePitch = 21, profileStatGap = 18, returnRaise = 2,
                 tickerRaise = 1, statControlHeight = 18, partialPitch = 20, profileBottom = 4;
// Above this many days from trade to filing, the average lag reads as late.
constexpr double lateAverageLag = 45;
// The statistic whose text carries the estimated return's control.
constexpr std::size_t estimatedReturnItem = 2;

// The alerts' header: below this width its buttons take two lines. The unread count's top and
// width, the buttons' left and width, the second button's top when it wraps; the header's height on
// two lines and on one.
constexpr double narrowAlerts = 320, unreadTop = 14, unreadWidth = 86, markReadLeft = 104,
                 unreadOnlyLeft = 205, alertButtonWidth = 94, unreadOnlyBelow = 40, alertsTwoLines = 75,
                 alertsOneLine = 42;

// The older paged layout's figures, which a page number from it is read against: its footer below
// this width and above, its rows' top, its directory header on one line and on two, its column
// heads and its rows' pitch.
constexpr double pagedNarrow = 275, pagedFooterNarrow = 63, pagedFooter = 35, pagedTop = 30,
                 pagedDirectoryOneLine = 43, pagedDirectoryTwoLines = 65, pagedHeads = 22,
                 pagedRowHeight = 18;

// Dollar amounts as the amount column shortens them; a band's top of a whole million and a dollar
// or two reads as the whole million.
constexpr std::uint64_t thousand = 1000, million = 1'000'000, millionSlack = 2;
// "2024-03-07": its length and where its fields start, each two digits long.
constexpr std::size_t isoDateLength = 10, monthAt = 5, dayAt = 8, yearTensAt = 2, fieldLength = 2;
// The last year an alert's time is written for.
constexpr std::int64_t lastYear = 9999;

// While a run waits for the Senate's terms: the question and its three answers.
double termsBox(Painter& p, bool paint, double width) {
    if (!paint) return termsHeight;
    const ui::Rect box{termsMargin, termsTop, std::max(width - 2.0 * termsMargin, 0.0),
                       termsHeight - (termsTop + termsBottom)};
    p.fill(p.palette.accentTint, box, termsRadius);
    p.text(ui::Font::sans, ui::Weight::medium, p.palette.text, termsTitle, termsTextLeft, termsTitleTop,
           textSize, box.w - 2.0 * termsTextInset);
    p.text(ui::Font::sans, ui::Weight::regular, p.palette.secondaryText, termsNote, termsTextLeft,
           termsNoteTop, labelSize, box.w - 2.0 * termsTextInset);
    struct Answer {
        std::int32_t action;
        std::string_view label;
    };
    constexpr std::array<Answer, 3> answers{{
        {action_range::id(CongressRefresh::reviewTerms), "Review terms"},
        {action_range::id(CongressRefresh::acceptTerms), "Accept & continue"},
        {action_range::id(CongressRefresh::houseOnly), "House only"},
    }};
    double x = termsTextLeft;
    for (const Answer& a : answers) {
        const double w = p.buttonWidth(a.label);
        p.button(a.action, a.label, false, x, termsAnswersTop, w);
        x += w + termsAnswerGap;
    }
    return termsHeight;
}

// A filter or chip button, pressed while `active`.
struct Toggle {
    std::int32_t action;
    std::string_view label;
    bool active;
};

// Where the next button would go after a row of them.
struct RowEnd {
    double x;
    double y;
};

// Buttons left to right from `left`, wrapping back to it before the pane's right margin.
RowEnd buttonRows(const Painter& p, std::span<const Toggle> buttons, bool paint, double width, double left,
                  double y) {
    double x = left;
    for (const Toggle& b : buttons) {
        const double w = p.buttonWidth(b.label);
        if (x + w > width - buttonMargin && x > left) {
            x = left;
            y += buttonRowStep;
        }
        if (paint) p.button(b.action, b.label, b.active, x, y, w);
        x += w + buttonGap;
    }
    return {x, y};
}

bool anyFilter(const congress::TradeFilter& f) {
    return !f.text.empty() || f.party || f.chamber || f.side || f.trackedOnly || f.tickersOnly;
}

double feedHeader(Painter& p, const App& app, const Live& st, bool paint, double width, double top) {
    const congress::TradeFilter& f = st.filter;
    const bool running = app.congress.initialised && app.congress.disclosures.running();
    const std::array<Toggle, 10> buttons{{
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
    auto [x, y] = buttonRows(p, buttons, paint, width, buttonMargin, top + controlTop);
    const std::string newest =
        st.newestFiled ? "Newest " + *st.newestFiled : std::string{"Newest unavailable"};
    std::string_view status = app.congress.statusLine;
    constexpr std::string_view lead = "Official disclosures \u00b7 ";
    if (status.starts_with(lead)) status.remove_prefix(lead.size());
    if (status.empty()) status = "Local snapshot";
    const double newestWidth = p.width(ui::Font::mono, ui::Weight::regular, newest, smallSize);
    const double statusWidth = p.width(ui::Font::mono, ui::Weight::regular, status, smallSize);
    double textX = x + newestGap;
    double textY = y + newestDrop;
    if (textX + newestWidth + statusWidth + (statusGap + inset) > width) {
        textX = inset;
        textY = y + controlHeight + wrappedDrop;
        y += controlHeight;
    }
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.mutedText, newest, textX, textY, smallSize,
               width - textX - inset);
        const double statusX = textX + newestWidth + statusGap;
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.mutedText, status, statusX, textY, smallSize,
               std::max(width - statusX - inset, 0.0));
    }
    return y - top + feedRowHeight + controlTop + top;
}

std::string netText(double net) {
    return fmt::format("est. net ${}{:.1f}M", net >= 0 ? "+" : "-",
                       std::fabs(net) / static_cast<double>(million));
}

// The header height of the older paged layout on a ticker feed: one line when its title and
// summary fitted side by side, else two.
double pagedTickerHeader(const Painter& p, const Live& st, double width) {
    const congress::TradeSummary& s = st.tickerSummary;
    const std::string title = *st.filter.ticker + " US Equity";
    const std::string summary = fmt::format("{} members \u00b7 {} buys / {} sells \u00b7 {}", s.politicians,
                                            s.purchases, s.sales, netText(s.netFlow));
    return p.width(ui::Font::mono, ui::Weight::regular, title, textSize) +
                       p.width(ui::Font::mono, ui::Weight::regular, summary, textSize) + pagedTitleRoom <
                   width
               ? pagedOneLine
               : pagedTwoLines;
}

double tickerHeader(Painter& p, const Live& st, bool paint, double width, double top) {
    const std::string title = *st.filter.ticker + " US Equity";
    const double titleWidth = p.width(ui::Font::mono, ui::Weight::medium, title, textSize);
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::medium, p.palette.accent, title, inset, top + titleTop, textSize,
               width - 2.0 * inset);
        p.control(action_range::id(CongressPane::tickerChart), title,
                  {inset, top + tickerControlTop, std::min(titleWidth + tickerControlPadding, width - inset),
                   tickerControlHeight},
                  true);
    }
    const congress::TradeSummary& s = st.tickerSummary;
    const std::array<std::string, 4> labels{fmt::format("{} members", s.politicians),
                                            fmt::format("{} buys", s.purchases),
                                            fmt::format("{} sells", s.sales), netText(s.netFlow)};
    double all = 0;
    for (const std::string& label : labels)
        all += p.width(ui::Font::mono, ui::Weight::regular, label, textSize) + statGap;
    const bool beside = titleWidth + tickerStatsGap + all < width - inset;
    return p.statLabels(labels, paint, width, beside ? titleWidth + tickerStatsGap : inset,
                        top + (beside ? titleTop : tickerStatsBelow));
}

double directoryHeader(Painter& p, const Live& st, bool paint, double width, double top) {
    const congress::TradeFilter& f = st.filter;
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.secondaryText, "Search:", inset,
               top + searchTop, textSize, searchLabelWidth);
        p.input(action_range::id(CongressPane::searchInput), f.text, "Search politicians",
                {searchLeft, top + controlTop, std::clamp(width - searchRoom, searchMinWidth, searchMaxWidth),
                 controlHeight});
    }
    const bool filtered = !f.text.empty() || f.party || f.chamber || f.trackedOnly;
    const std::string all = fmt::format("{} politicians", st.politicians.size());
    const std::string matches = filtered ? fmt::format("{} matches", st.directory.size()) : "No filters";
    const std::array<std::string, 2> labels{all, matches};
    double y = width > wideDirectory ? p.statLabels(labels, paint, width, directoryStatsLeft, top + searchTop)
                                     : p.statLabels(labels, paint, width, inset, top + directoryStatsBelow);
    if (!filtered) return y;
    std::vector<Toggle> chips;
    if (f.party) {
        constexpr std::array<Toggle, 4> parties{
            {{action_range::id(CongressPane::democrat), "DEM", true},
             {action_range::id(CongressPane::republican), "REP", true},
             {action_range::id(CongressPane::independent), "IND", true},
             {action_range::id(CongressPane::cycleParty), "UNKNOWN", true}}};
        chips.push_back(parties[static_cast<std::size_t>(*f.party)]);
    }
    if (f.chamber)
        chips.push_back(*f.chamber == congress::Chamber::house
                            ? Toggle{action_range::id(CongressPane::house), "HOUSE", true}
                            : Toggle{action_range::id(CongressPane::senate), "SENATE", true});
    if (f.trackedOnly) chips.push_back({action_range::id(CongressPane::trackedOnly), "TRACKED", true});
    chips.push_back({action_range::id(CongressPane::resetFilter), "ALL", false});
    return buttonRows(p, chips, paint, width, inset, y - statBelow + chipsDrop).y + chipsBottom;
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
                   inset, top + titleTop, textSize, width - 2.0 * inset);
        return top + profileFailureHeight;
    }
    congress::profile::Model& model = **loaded;
    congress_ui::updateProfileStatistics(app, model);
    const congress::PoliticianSummary& who = model.politician;
    const double nameWidth = p.width(ui::Font::mono, ui::Weight::medium, who.name, nameSize);
    std::string subtitle = fmt::format("{} \u00b7 {} {}", partyName(who.party),
                                       congress::chamberText(who.chamber), who.state.value_or(""));
    if (who.district && !who.district->empty()) subtitle += " (" + *who.district + ")";
    const double subtitleWidth = p.width(ui::Font::mono, ui::Weight::regular, subtitle, textSize);
    const bool beside = width > wideProfile && nameWidth + subtitleGap + subtitleWidth < width - trackRoom;
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::medium, p.partyColor(who.party), who.name, inset, top + nameTop,
               nameSize, std::min(nameWidth + nameRoom, std::max(width - trackRoom, 1.0)));
        const double bx = std::max(width - trackRight, inset);
        p.button(action_range::id(CongressPane::trackProfile),
                 st.profileTracked ? "\u2605 TRACKED" : "\u2606 TRACK", st.profileTracked, bx,
                 top + controlTop, trackWidth);
        p.tip(action_range::id(CongressPane::trackProfile),
              "Alert me when this politician files a new trade");
        if (beside)
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.text, subtitle, nameWidth + subtitleGap,
                   top + titleTop, textSize, width - nameWidth - subtitleGap - trackRoom);
        else
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.text, subtitle, inset, top + secondLineTop,
                   textSize, width - 2.0 * inset);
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
                              stats.weightedReturn * percent)
                : std::string{"Est. return n/a"},
         scored ? (stats.weightedReturn >= 0 ? p.palette.positive : p.palette.negative) : p.palette.text},
        {scored ? fmt::format("Hit rate {:.1f}%", stats.hitRate * percent) : std::string{"Hit rate n/a"},
         p.palette.secondaryText},
        {fmt::format("Avg lag {:.1f}d", stats.averageLag),
         stats.averageLag > lateAverageLag ? p.palette.negative : p.palette.secondaryText},
    }};
    double x = inset;
    double y = top + (beside ? statsBeside : statsBelow);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const double w = p.width(ui::Font::mono, ui::Weight::regular, items[i].text, textSize);
        if (x + w > width - inset && x > inset) {
            x = inset;
            y += profilePitch;
        }
        if (paint) {
            p.text(ui::Font::mono, ui::Weight::regular, items[i].color, items[i].text, x, y, textSize,
                   width - x - inset);
            if (i == estimatedReturnItem) {
                p.control(action_range::id(CongressPane::estimatedReturn), "Estimated directional return",
                          {x, y - returnRaise, w, statControlHeight}, true);
                p.tip(action_range::id(CongressPane::estimatedReturn),
                      "Amount-weighted directional return from each trade date to latest real price (buys "
                      "long, sells "
                      "short). Disclosure amounts are value bands, not portfolio positions.");
            }
        }
        x += w + profileStatGap;
    }
    y += profilePitch;
    x = inset;
    const std::string_view most = "Most traded:";
    if (paint)
        p.text(ui::Font::mono, ui::Weight::regular, p.palette.secondaryText, most, x, y, textSize,
               width - 2.0 * inset);
    x += p.width(ui::Font::mono, ui::Weight::regular, most, textSize) + statGap;
    const std::size_t shown = std::min(model.topTickers.size(), congress_ui::profileTickersShown);
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string label =
            fmt::format("{}({})", model.topTickers[i].ticker, model.topTickers[i].trades);
        const double w = p.width(ui::Font::mono, ui::Weight::regular, label, textSize);
        if (x + w > width - inset && x > inset) {
            x = inset;
            y += profilePitch;
        }
        if (paint) {
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.accent, label, x, y, textSize,
                   width - x - inset);
            p.control(action_range::id(CongressPane::profileTicker) + static_cast<std::int32_t>(i), label,
                      {x, y - tickerRaise, w, statControlHeight}, true);
        }
        x += w + statGap;
    }
    y += profilePitch;
    if (stats.scored < model.trades.size()) {
        std::string partial =
            fmt::format("{} \u00b7 prices {}/{} tickers \u00b7 {} unscored",
                        scored ? "Partial estimate" : "Returns unavailable", stats.historySymbols,
                        model.tickers.size(), model.trades.size() - stats.scored);
        if (paint)
            p.text(ui::Font::mono, ui::Weight::regular, p.palette.mutedText, partial, inset, y, textSize,
                   width - 2.0 * inset);
        y += partialPitch;
    }
    return y + profileBottom;
}

double alertsHeader(Painter& p, const Live& st, bool paint, double width, double top) {
    const bool narrow = width < narrowAlerts;
    if (paint) {
        p.text(ui::Font::mono, ui::Weight::regular,
               st.unread > 0 ? p.palette.accent : p.palette.secondaryText,
               fmt::format("{} unread", st.unread), inset, top + unreadTop, textSize, unreadWidth);
        p.button(action_range::id(CongressPane::markRead), "MARK READ", false, markReadLeft, top + controlTop,
                 alertButtonWidth);
        p.button(action_range::id(CongressPane::unseenOnly), "Unread only", st.unseenOnly,
                 narrow ? inset : unreadOnlyLeft, top + (narrow ? unreadOnlyBelow : controlTop),
                 alertButtonWidth);
    }
    return top + (narrow ? alertsTwoLines : alertsOneLine);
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
    double x = width < pagedNarrow ? pagedFooterNarrow : pagedFooter;
    double y = pagedTop;
    double g = headerHeight;
    switch (st.view) {
    case CongressView::directory:
        x = reserve;
        g = width > wideDirectory ? pagedDirectoryOneLine : pagedDirectoryTwoLines;
        y = g + pagedHeads;
        break;
    case CongressView::alerts:
        x = reserve;
        y = headerHeight + pagedHeads;
        break;
    case CongressView::feed:
        if (st.filter.ticker) g = pagedTickerHeader(p, st, width);
        break;
    case CongressView::profile:
        break;
    }
    const auto rows = static_cast<std::int64_t>(
        std::clamp(std::floor((std::max(height - x - scrollbarThickness / scale, 0.0) - y) / pagedRowHeight),
                   1.0, static_cast<double>(congress_ui::maxRowsPerPage)));
    const double t = headerHeight + headsHeight;
    if (page == 0 && st.verticalOffset < g + headsHeight) return;
    const std::int64_t last = st.total > 0 ? (st.total - 1) / rows : 0;
    const double middle =
        st.total > 0
            ? static_cast<double>(std::min<std::int64_t>(static_cast<std::int64_t>(page), last) * rows)
            : 0;
    st.verticalOffset =
        t + congress_ui::rowHeight * middle +
        std::max(st.verticalOffset - g - headsHeight, 0.0) * congress_ui::rowHeight / pagedRowHeight;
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
    p.fill(p.palette.panel, {0, 0, width, height}, paneRadius);
    if (const base::Result<void> reloaded = congress_ui::reload(app); !reloaded)
        congress_ui::setFailure(st, reloaded.error());
    const double scale = app.ui.verticalScale;
    const std::string_view failure = congress_ui::shownFailure(app, st);
    const double reserve = failure.empty() && st.notice.empty() ? 0 : statusReserve;
    const double headerHeight = listHeader(p, app, st, false, width);
    const double t = headerHeight + headsHeight;
    st.paneWidth = width;
    applyPendingPage(p, st, width, height, reserve, headerHeight, scale);

    const double available = std::max(height - reserve - scrollbarThickness / scale, 0.0);
    chooseRegion(st, available, t);
    st.rowsTop = t;
    st.rowsPerPage = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::floor(st.bodyHeight / congress_ui::rowHeight)), 1,
        congress_ui::maxRowsPerPage);
    const bool body = st.region == ScrollRegion::body;
    const double content =
        std::min(static_cast<double>(std::max<std::int64_t>(st.total, 1)) * congress_ui::rowHeight +
                     (body ? t : 0) + rowsBottom,
                 maxContentHeight);
    st.maxVertical = std::max(content - st.bodyHeight, 0.0);
    st.maxValid = true;
    st.verticalOffset = std::clamp(st.verticalOffset, 0.0, st.maxVertical);
    std::int64_t first = static_cast<std::int64_t>(
        std::floor(std::max(st.verticalOffset - (body ? t : 0), 0.0) / congress_ui::rowHeight));
    first = st.total > 0 ? std::min(first, st.total - 1) : 0;
    const std::int64_t wanted =
        std::min<std::int64_t>(st.rowsPerPage + congress_paint::rowsBeyondPage, congress_ui::maxWindowRows);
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
        p.clip({0, 0, width - scrollbarRoom, t});
        listHeader(p, app, st, true, width);
        congress_paint::drawTable(p, app, st, congress_paint::Part::header, width, headerHeight);
        p.unclip();
        p.setBand(st.verticalOffset, t, available);
        p.clip({0, t, width - scrollbarRoom, st.bodyHeight});
        congress_paint::drawTable(p, app, st, congress_paint::Part::rows, width, headerHeight);
        p.unclip();
    } else {
        p.setBand(st.verticalOffset, 0, available);
        p.clip({0, 0, width - scrollbarRoom, st.bodyHeight});
        listHeader(p, app, st, true, width);
        congress_paint::drawTable(p, app, st, congress_paint::Part::all, width, headerHeight);
        p.unclip();
    }
    p.setBand(0, 0, Painter::endless);

    p.scrollbar(ui::ScrollbarKind::congressVertical, ui::Axis::vertical,
                {width - scrollbarWidth, body ? 0 : t, scrollbarWidth, st.bodyHeight}, st.verticalOffset,
                st.maxVertical, st.bodyHeight);
    p.scrollbar(ui::ScrollbarKind::congressHorizontal, ui::Axis::horizontal,
                {inset, available, std::max(width - 2.0 * inset, 0.0), scrollbarThickness / scale},
                st.horizontalOffset, std::max(st.contentWidth - width + 2.0 * inset, 0.0),
                std::max(width - 2.0 * inset, 1.0));

    // Read again: a window load above may have replaced the failure the reserve was sized for.
    const std::string_view shown = congress_ui::shownFailure(app, st);
    const std::string_view message = shown.empty() ? std::string_view{st.notice} : shown;
    if (!message.empty()) {
        p.clip({inset, height - statusTop, std::max(width - 2.0 * inset, 1.0), statusHeight});
        p.text(ui::Font::sans, ui::Weight::regular, shown.empty() ? p.palette.mutedText : p.palette.negative,
               message, inset, height - statusTop, labelSize, std::max(width - 2.0 * inset, 1.0));
        p.unclip();
    }
}

std::string shortDollars(std::uint64_t dollars) {
    if (dollars < thousand) return fmt::format("{}", dollars);
    if (dollars >= million && dollars % million < millionSlack) return fmt::format("{}M", dollars / million);
    return fmt::format("{}K", (dollars + 1) / thousand);
}

std::string shortText(std::string_view text, std::size_t characters) {
    if (!base::utf8::valid(text)) return "\u2014";
    std::size_t count = 0;
    std::size_t cutAt = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (base::utf8::continuation(text[i])) continue;
        if (count + 1 == characters) cutAt = i;
        ++count;
    }
    if (count <= characters) return std::string{text};
    return std::string{text.substr(0, characters == 0 ? 0 : cutAt)} + "\u2026";
}

std::string dateText(std::string_view date) {
    if (date.size() < isoDateLength) return "\u2014";
    return fmt::format("{}/{}/{}", date.substr(monthAt, fieldLength), date.substr(dayAt, fieldLength),
                       date.substr(yearTensAt, fieldLength));
}

std::string amountText(const std::optional<congress::AmountRange>& amount) {
    if (!amount) return "n/a";
    if (!amount->max) return ">$" + shortDollars(amount->min == 0 ? 0 : amount->min - 1);
    return "$" + shortDollars(amount->min) + "-$" + shortDollars(*amount->max);
}

std::string alertTime(std::int64_t unixSeconds) {
    const congress::calendar::Date d = congress::calendar::civilDate(unixSeconds);
    if (d.year > lastYear) return "\u2014";
    const std::int64_t secondOfDay = ((unixSeconds % secondsPerDay) + secondsPerDay) % secondsPerDay;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", d.year, d.month, d.day, secondOfDay / secondsPerHour,
                       secondOfDay % secondsPerHour / secondsPerMinute);
}

} // namespace app::congress_draw
