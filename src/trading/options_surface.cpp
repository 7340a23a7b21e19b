#include "trading/options_surface.hpp"

#include "trading/crypto_protocol/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace trading::options_surface {
namespace {

constexpr std::uint32_t firstDate = 20000101;
constexpr std::uint32_t lastDate = 22001231;

bool leapYear(std::uint32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::uint32_t daysInMonth(std::uint32_t year, std::uint32_t month) {
    constexpr std::array<std::uint32_t, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

bool validDate(std::uint32_t date) {
    if (date < firstDate || date > lastDate) return false;
    const std::uint32_t year = date / 10000;
    const std::uint32_t month = date / 100 % 100;
    const std::uint32_t day = date % 100;
    return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

// Splits off the text up to the next '-', or all of it.
std::string_view nextPart(std::string_view& rest, bool& more) {
    const std::size_t dash = rest.find('-');
    more = dash != std::string_view::npos;
    const std::string_view part = rest.substr(0, dash);
    rest = more ? rest.substr(dash + 1) : std::string_view{};
    return part;
}

struct Considered {
    OptionName option;
    std::size_t index;
};

} // namespace

Result<OptionName> parse(std::string_view name) {
    const auto invalid = [] { return base::fail(Error::InvalidOption); };
    std::string_view rest = name;
    bool more = false;
    if (nextPart(rest, more) != "ETH" || !more) return invalid();

    const std::string_view date = nextPart(rest, more);
    if (date.size() != 8 || !more ||
        !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return invalid();
    std::uint32_t expiry = 0;
    for (const char c : date) expiry = expiry * 10 + static_cast<std::uint32_t>(c - '0');
    if (!validDate(expiry)) return invalid();

    const std::string_view strikeText = nextPart(rest, more);
    const auto strike = crypto_protocol::Decimal::parse(strikeText);
    if (!more || !strike || strike->isZero()) return invalid();
    double strikeValue = 0;
    const auto [end, error] = std::from_chars(strikeText.data(), strikeText.data() + strikeText.size(), strikeValue);
    if (error != std::errc{} || end != strikeText.data() + strikeText.size() || !std::isfinite(strikeValue))
        return invalid();

    const std::string_view kind = nextPart(rest, more);
    if (more || (kind != "C" && kind != "P")) return invalid();
    return OptionName{strikeValue, expiry, kind == "P"};
}

OptionSurface build(std::span<const crypto_model::Market> markets, OptionSide side, std::uint64_t expiryOffset,
                    std::uint64_t strikeOffset, std::uint64_t rowsWanted) {
    OptionSurface surface;
    const bool puts = side == OptionSide::puts;
    const auto considered = [&](std::size_t i) -> std::optional<OptionName> {
        const crypto_model::Market& market = markets[i];
        if (!market.active || !market.option) return std::nullopt;
        const auto option = parse(market.name.view());
        if (!option || option->put != puts) return std::nullopt;
        return *option;
    };

    // Pass 1: distinct expiries; past 60, an earlier one replaces the latest so the nearest survive.
    std::size_t expiryCount = 0;
    for (std::size_t i = 0; i < markets.size(); ++i) {
        const auto option = considered(i);
        if (!option) continue;
        const auto collected = std::span{surface.expiries.data(), expiryCount};
        if (std::find(collected.begin(), collected.end(), option->expiry) != collected.end()) continue;
        if (expiryCount < maxExpiries) {
            surface.expiries[expiryCount++] = option->expiry;
            continue;
        }
        surface.truncated = true;
        const auto latest = std::max_element(collected.begin(), collected.end());
        if (option->expiry < *latest) *latest = option->expiry;
    }
    std::sort(surface.expiries.begin(), surface.expiries.begin() + static_cast<std::ptrdiff_t>(expiryCount));
    surface.expiryCount = expiryCount;
    surface.expiryStart = expiryCount == 0 ? 0 : std::min<std::uint64_t>(expiryOffset, expiryCount - 1);
    surface.shownExpiryCount = std::min<std::uint64_t>(maxShownExpiries, expiryCount - surface.expiryStart);
    for (std::size_t c = 0; c < surface.shownExpiryCount; ++c)
        surface.shownExpiries[c] = surface.expiries[surface.expiryStart + c];
    const auto shownColumn = [&](std::uint32_t expiry) -> std::optional<std::size_t> {
        for (std::size_t c = 0; c < surface.shownExpiryCount; ++c)
            if (surface.shownExpiries[c] == expiry) return c;
        return std::nullopt;
    };

    // Pass 2: distinct strikes of the shown expiries.
    std::array<double, maxStrikes> strikes{};
    std::size_t strikeCount = 0;
    for (std::size_t i = 0; i < markets.size(); ++i) {
        const auto option = considered(i);
        if (!option || !shownColumn(option->expiry)) continue;
        const auto collected = std::span{strikes.data(), strikeCount};
        if (std::find(collected.begin(), collected.end(), option->strike) != collected.end()) continue;
        if (strikeCount == maxStrikes) {
            surface.truncated = true;
            continue;
        }
        strikes[strikeCount++] = option->strike;
    }
    std::sort(strikes.begin(), strikes.begin() + static_cast<std::ptrdiff_t>(strikeCount));
    surface.totalStrikes = strikeCount;
    surface.shownStrikeCount = std::min<std::uint64_t>({rowsWanted, strikeCount, maxShownStrikes});
    surface.strikeStart = std::min<std::uint64_t>(strikeOffset, strikeCount - surface.shownStrikeCount);
    for (std::size_t r = 0; r < surface.shownStrikeCount; ++r) surface.strikes[r] = strikes[surface.strikeStart + r];

    // Pass 3: the first listed instrument of each shown cell.
    for (std::size_t i = 0; i < markets.size(); ++i) {
        const auto option = considered(i);
        if (!option) continue;
        const auto column = shownColumn(option->expiry);
        if (!column) continue;
        const auto shownStrikes = std::span{surface.strikes.data(), static_cast<std::size_t>(surface.shownStrikeCount)};
        const auto row = std::find(shownStrikes.begin(), shownStrikes.end(), option->strike);
        if (row == shownStrikes.end()) continue;
        SurfaceCell& cell = surface.cells[static_cast<std::size_t>(row - shownStrikes.begin())][*column];
        if (!cell.present) cell = SurfaceCell{i, true};
    }
    return surface;
}

} // namespace trading::options_surface
