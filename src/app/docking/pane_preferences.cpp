#include "app/docking/pane_preferences.hpp"

#include "base/utf8.hpp"
#include "trading/options_surface.hpp"
#include "workspace/workspace.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace app::pane_preferences {
namespace {

using base::Error;
using base::fail;

// The buffers hold one byte more than their texts, for the terminating NUL.
constexpr std::size_t accountIdBufferBytes = maxAccountIdBytes + 1;
constexpr std::size_t draftBufferBytes = maxDraftBytes + 1;

base::Result<void> invalid() { return fail(Error::InvalidPanePreferences); }

// The first `len` bytes of a buffer, when they lie within it and it within its size.
std::optional<std::string_view> used(const std::string& buffer, std::uint64_t len, std::size_t maxText,
                                     std::size_t bufferBytes) {
    if (len > maxText || len > buffer.size() || buffer.size() > bufferBytes) return std::nullopt;
    return std::string_view{buffer}.substr(0, static_cast<std::size_t>(len));
}

bool plain(std::string_view text) {
    return base::utf8::valid(text) && text.find('\0') == std::string_view::npos;
}

bool draftValid(const std::optional<DraftText>& draft) {
    if (!draft) return true;
    const std::optional<std::string_view> text =
        used(draft->buffer, draft->len, maxDraftBytes, draftBufferBytes);
    return text && plain(*text);
}

bool accountIdChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool accountIdValid(const Trading& record) {
    const std::optional<std::string_view> id =
        used(record.account_id_buffer, record.account_id_len, maxAccountIdBytes, accountIdBufferBytes);
    return id && plain(*id) && std::ranges::all_of(*id, accountIdChar) &&
           id->find("..") == std::string_view::npos;
}

// The date rules of option names decide whether a skew expiry is a real day.
bool skewExpiryValid(std::uint32_t expiry) {
    return expiry == 0 ||
           trading::options_surface::parse("ETH-" + std::to_string(expiry) + "-1-C").has_value();
}

bool finiteAtLeastZero(double value) { return std::isfinite(value) && value >= 0; }

} // namespace

base::Result<void> validate(const Trading& record, std::size_t registryCount) {
    const TicketDraft& draft = record.ticket_draft;
    if (!draftValid(draft.symbol) || !draftValid(draft.amount) || !draftValid(draft.limit) ||
        !draftValid(draft.stop))
        return invalid();
    if (record.volatility_expiry_offset > maxExpiryOffset) return invalid();
    if (!skewExpiryValid(record.volatility_skew_expiry)) return invalid();
    if (!accountIdValid(record)) return invalid();
    if (record.page > maxPage || !finiteAtLeastZero(record.vertical_offset) ||
        record.vertical_offset > maxVerticalOffset || record.column_page > maxPage)
        return invalid();
    const Ticket& ticket = record.ticket;
    if (ticket.symbol_index >= registryCount) return invalid();
    if (!std::isfinite(ticket.amount) || !(ticket.amount > 0) || !finiteAtLeastZero(ticket.limit) ||
        !finiteAtLeastZero(ticket.stop) || !finiteAtLeastZero(ticket.quote))
        return invalid();
    return {};
}

base::Result<void> validate(const Market& record) { return record.validate(); }

base::Result<Trading> readTrading(const json::Value& value, std::size_t registryCount) {
    base::Result<Trading> record = json::readRecord<Trading>(value);
    if (!record) return fail(Error::InvalidPanePreferences);
    TRY(validate(*record, registryCount));
    return record;
}

base::Result<Market> readMarket(const json::Value& value) {
    base::Result<Market> record = json::readRecord<Market>(value);
    if (!record) return fail(Error::InvalidPanePreferences);
    TRY(validate(*record));
    return record;
}

base::Result<void> checkPanes(const workspace::Workspace& workspace, std::size_t registryCount) {
    for (const workspace::Pane& pane : workspace.panes()) {
        if (pane.portfolio) TRY(readTrading(*pane.portfolio, registryCount));
        if (pane.market) TRY(readMarket(*pane.market));
    }
    return {};
}

} // namespace app::pane_preferences
