// The per-pane settings that panes keep in their workspace records beside the general ones: the
// trading views' record under "portfolio" (sub-view, paging, sorting, the volatility view, the
// order ticket's last values and the ticket texts being typed) and the market panes' record under
// "market" (news filters, paging, book depth, options and yield-curve choices). Each has one rule
// set; a record that breaks it is refused whole with `InvalidPanePreferences`, nothing clamped.
#pragma once

#include "base/result.hpp"
#include "market/market_prefs.hpp"
#include "json/value.hpp"

#include <boost/describe.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace workspace {
class Workspace;
}

namespace app::pane_preferences {

// ---- Trading views ("portfolio") --------------------------------------------------------------

enum class TradingView : std::uint8_t {
    summary,
    accounts,
    positions,
    orders,
    activity,
    ticket,
    markets,
    book,
    crypto_options
};
BOOST_DESCRIBE_ENUM(TradingView, summary, accounts, positions, orders, activity, ticket, markets, book,
                    crypto_options)
enum class ScrollRegion : std::uint8_t { legacy, body, rows };
BOOST_DESCRIBE_ENUM(ScrollRegion, legacy, body, rows)
enum class Sort : std::uint8_t { value, pnl, pnl_pct, symbol };
BOOST_DESCRIBE_ENUM(Sort, value, pnl, pnl_pct, symbol)
enum class VolatilityBasis : std::uint8_t { model, bid, ask };
BOOST_DESCRIBE_ENUM(VolatilityBasis, model, bid, ask)
enum class Side : std::uint8_t { buy, sell };
BOOST_DESCRIBE_ENUM(Side, buy, sell)
enum class OrderType : std::uint8_t { market, limit, stop, stop_limit };
BOOST_DESCRIBE_ENUM(OrderType, market, limit, stop, stop_limit)
enum class TimeInForce : std::uint8_t { day, gtc, ioc, fok };
BOOST_DESCRIBE_ENUM(TimeInForce, day, gtc, ioc, fok)

inline constexpr std::size_t maxAccountIdBytes = 128;
inline constexpr std::size_t maxDraftBytes = 191;
inline constexpr std::uint64_t maxPage = 1'000'000;
inline constexpr double maxVerticalOffset = 9e12;
// The option surface shows expiries from this column at most.
inline constexpr std::uint64_t maxExpiryOffset = 59;

// The order ticket's last values.
struct Ticket {
    bool advanced = false;
    bool all_units = false;
    // A security registry index.
    std::uint64_t symbol_index = 0;
    Side side = Side::buy;
    // The amount is in dollars.
    bool dollars = false;
    double amount = 1.0;
    OrderType order_type = OrderType::market;
    TimeInForce tif = TimeInForce::day;
    double limit = 0;
    double stop = 0;
    double quote = 0;
    bool sample = true;
    friend bool operator==(const Ticket&, const Ticket&) = default;
};
BOOST_DESCRIBE_STRUCT(Ticket, (),
                      (advanced, all_units, symbol_index, side, dollars, amount, order_type, tif, limit, stop,
                       quote, sample))

// A ticket field being typed: its text is the first `len` bytes of `buffer`.
struct DraftText {
    bool overflow = false;
    std::string buffer;
    std::uint64_t len = 0;
    friend bool operator==(const DraftText&, const DraftText&) = default;
};
BOOST_DESCRIBE_STRUCT(DraftText, (), (overflow, buffer, len))

// An absent draft: the field is not being edited.
struct TicketDraft {
    std::optional<DraftText> symbol;
    std::optional<DraftText> amount;
    std::optional<DraftText> limit;
    std::optional<DraftText> stop;
    friend bool operator==(const TicketDraft&, const TicketDraft&) = default;
};
BOOST_DESCRIBE_STRUCT(TicketDraft, (), (symbol, amount, limit, stop))

struct Trading {
    // The selected account id is the first account_id_len bytes of account_id_buffer.
    std::string account_id_buffer;
    std::uint64_t account_id_len = 0;
    TradingView view = TradingView::summary;
    std::uint64_t page = 0;
    double vertical_offset = 0;
    bool continuous_scroll = false;
    ScrollRegion scroll_region = ScrollRegion::legacy;
    Sort sort = Sort::value;
    bool open_only = true;
    std::uint64_t column_page = 0;
    bool volatility_puts = false;
    VolatilityBasis volatility_basis = VolatilityBasis::model;
    std::uint64_t volatility_expiry_offset = 0;
    // The skew plot's expiry as year × 10000 + month × 100 + day; 0 for none.
    std::uint32_t volatility_skew_expiry = 0;
    Ticket ticket;
    TicketDraft ticket_draft;
    friend bool operator==(const Trading&, const Trading&) = default;
};
BOOST_DESCRIBE_STRUCT(Trading, (),
                      (account_id_buffer, account_id_len, view, page, vertical_offset, continuous_scroll,
                       scroll_region, sort, open_only, column_page, volatility_puts, volatility_basis,
                       volatility_expiry_offset, volatility_skew_expiry, ticket, ticket_draft))

// The rules, in order: draft texts, the expiry offset, the skew expiry's date, the account id,
// paging and scrolling, the ticket's security (below the registry's count), the ticket's numbers.
base::Result<void> validate(const Trading& record, std::size_t registryCount);

// ---- Market panes ("market") -------------------------------------------------------------------

// The record and its rules belong to the market panes; the workspace keeps it as read.
using Market = market::market_prefs::Market;

base::Result<void> validate(const Market& record);

// ---- Pane records --------------------------------------------------------------------------------

// A stored record read with the defaults for missing keys; any reading error is
// `InvalidPanePreferences`, as is a record that breaks its rules.
base::Result<Trading> readTrading(const json::Value& value, std::size_t registryCount);
base::Result<Market> readMarket(const json::Value& value);

// Every pane's "portfolio" and "market" records, as a loaded or applied document is checked.
base::Result<void> checkPanes(const workspace::Workspace& workspace, std::size_t registryCount);

} // namespace app::pane_preferences
