#include "congress/congress_prefs.hpp"

#include "base/utf8.hpp"

#include <array>
#include <cmath>
#include <span>

namespace congress::congress_prefs {
namespace {

using base::fail;

constexpr std::array viewTags{std::string_view{"feed"}, std::string_view{"directory"},
                              std::string_view{"profile"}, std::string_view{"alerts"}};
constexpr std::array regionTags{std::string_view{"legacy"}, std::string_view{"body"},
                                std::string_view{"rows"}};
constexpr std::array partyTags{std::string_view{"democrat"}, std::string_view{"republican"},
                               std::string_view{"independent"}, std::string_view{"unknown"}};
constexpr std::array chamberTags{std::string_view{"house"}, std::string_view{"senate"}};
constexpr std::array sideTags{std::string_view{"purchase"}, std::string_view{"sale"},
                              std::string_view{"sale_partial"}, std::string_view{"exchange"},
                              std::string_view{"other"}};

constexpr std::string_view blanks = " \t\r\n";

bool within(double value, double max) { return std::isfinite(value) && value >= 0 && value <= max; }

bool soundText(std::string_view text, std::size_t maxBytes) {
    return text.size() <= maxBytes && base::utf8::valid(text) && text.find('\0') == std::string_view::npos;
}

bool blank(std::string_view text) { return text.find_first_not_of(blanks) == std::string_view::npos; }

// A tag among `tags`; null or absent gives nothing; anything else fails.
template <typename Enum, std::size_t N>
base::Result<std::optional<Enum>> optionalTag(const json::Value& document, std::string_view key,
                                              const std::array<std::string_view, N>& tags) {
    const json::Value& value = json::memberOrNull(document, key);
    if (value.isNull()) return std::optional<Enum>{};
    const std::string* text = value.asString();
    if (!text) return fail(Error::InvalidPanePreferences);
    for (std::size_t i = 0; i < N; ++i)
        if (tags[i] == *text) return std::optional<Enum>{static_cast<Enum>(i)};
    return fail(Error::InvalidPanePreferences);
}

base::Result<bool> flag(const json::Value& document, std::string_view key) {
    const json::Value& value = json::memberOrNull(document, key);
    if (value.isNull()) return false;
    const bool* b = value.asBool();
    if (!b) return fail(Error::InvalidPanePreferences);
    return *b;
}

base::Result<double> point(const json::Value& document, std::string_view key) {
    const json::Value& value = json::memberOrNull(document, key);
    if (value.isNull()) return 0.0;
    if (const std::int64_t* i = value.asInteger()) return static_cast<double>(*i);
    if (const double* d = value.asFloat()) return *d;
    return fail(Error::InvalidPanePreferences);
}

base::Result<std::string> text(const json::Value& document, std::string_view key, std::size_t maxBytes) {
    const json::Value& value = json::memberOrNull(document, key);
    if (value.isNull()) return std::string{};
    const std::string* s = value.asString();
    if (!s || !soundText(*s, maxBytes)) return fail(Error::InvalidPanePreferences);
    return *s;
}

template <typename Enum, std::size_t N>
json::Value tagValue(const std::optional<Enum>& value, const std::array<std::string_view, N>& tags) {
    if (!value) return nullptr;
    return tags[static_cast<std::size_t>(*value)];
}

} // namespace

std::string_view viewText(CongressView view) { return viewTags[static_cast<std::size_t>(view)]; }
std::string_view regionText(ScrollRegion region) { return regionTags[static_cast<std::size_t>(region)]; }

base::Result<void> Congress::validate() const {
    const bool sound = within(horizontalOffset, maxHorizontalOffset) &&
                       within(verticalOffset, maxVerticalOffset) &&
                       within(scrollHeaderHeight, maxVerticalOffset) && page <= maxPage &&
                       soundText(profileName, maxNameBytes) && soundText(query, maxQueryBytes) &&
                       soundText(ticker, maxTickerBytes) && (!profileId || *profileId >= 1);
    if (!sound) return fail(Error::InvalidPanePreferences);
    if (view == CongressView::profile && !profileId && blank(profileName))
        return fail(Error::InvalidPanePreferences);
    return {};
}

json::Value write(const Congress& record) {
    json::Object out;
    out.add("view", viewText(record.view));
    out.add("page", static_cast<std::int64_t>(record.page));
    out.add("horizontal_offset", record.horizontalOffset);
    out.add("vertical_offset", record.verticalOffset);
    out.add("continuous_scroll", record.continuousScroll);
    if (record.scrollRegion != ScrollRegion::legacy)
        out.add("scroll_region", regionText(record.scrollRegion));
    if (record.scrollHeaderHeight != 0) out.add("scroll_header_height", record.scrollHeaderHeight);
    out.add("unseen_only", record.unseenOnly);
    out.add("profile_id", record.profileId ? json::Value{*record.profileId} : json::Value{nullptr});
    out.add("profile_name", record.profileName);
    out.add("query", record.query);
    out.add("ticker", record.ticker);
    out.add("party", tagValue(record.party, partyTags));
    out.add("chamber", tagValue(record.chamber, chamberTags));
    out.add("side", tagValue(record.side, sideTags));
    out.add("tracked_only", record.trackedOnly);
    out.add("tickers_only", record.tickersOnly);
    return out;
}

base::Result<Congress> restore(const json::Value& document) {
    if (!document.isObject()) return fail(Error::InvalidPanePreferences);
    Congress record;
    record.view = TRY(optionalTag<CongressView>(document, "view", viewTags)).value_or(CongressView::feed);
    if (const json::Value& page = json::memberOrNull(document, "page"); !page.isNull()) {
        const std::int64_t* n = page.asInteger();
        if (!n || *n < 0) return fail(Error::InvalidPanePreferences);
        record.page = static_cast<std::uint64_t>(*n);
    }
    record.horizontalOffset = TRY(point(document, "horizontal_offset"));
    record.verticalOffset = TRY(point(document, "vertical_offset"));
    record.continuousScroll = TRY(flag(document, "continuous_scroll"));
    record.scrollRegion =
        TRY(optionalTag<ScrollRegion>(document, "scroll_region", regionTags)).value_or(ScrollRegion::legacy);
    record.scrollHeaderHeight = TRY(point(document, "scroll_header_height"));
    record.unseenOnly = TRY(flag(document, "unseen_only"));
    if (const json::Value& id = json::memberOrNull(document, "profile_id"); !id.isNull()) {
        const std::int64_t* n = id.asInteger();
        if (!n) return fail(Error::InvalidPanePreferences);
        record.profileId = *n;
    }
    record.profileName = TRY(text(document, "profile_name", maxNameBytes));
    record.query = TRY(text(document, "query", maxQueryBytes));
    record.ticker = TRY(text(document, "ticker", maxTickerBytes));
    record.party = TRY(optionalTag<Party>(document, "party", partyTags));
    record.chamber = TRY(optionalTag<Chamber>(document, "chamber", chamberTags));
    record.side = TRY(optionalTag<TxType>(document, "side", sideTags));
    record.trackedOnly = TRY(flag(document, "tracked_only"));
    record.tickersOnly = TRY(flag(document, "tickers_only"));
    TRY(record.validate());
    return record;
}

} // namespace congress::congress_prefs
