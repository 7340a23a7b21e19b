#include "market/watchlist_table.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "ui/security_actions.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace market::watchlist_ui {
namespace {

using securities::SecurityClass;

constexpr std::int32_t regular = 0;
constexpr std::string_view ellipsis = "\u2026";
constexpr std::string_view dash = "\u2014";
constexpr std::size_t numberCapacity = 128;
// A row's own control; 1 and 2 are its buy and sell pills.
constexpr std::uint8_t rowKind = 0;

enum class Kind : std::int32_t { move = 1, leave = 2, scroll = 3 };

double measure(std::string_view text, double size, bool monospaced) {
    return kesto_text_width(regular, monospaced ? 1 : 0, std::string{text}.c_str(), size);
}

} // namespace

double maximumOffset(std::size_t rows, double height) {
    if (!std::isfinite(height) || height <= 0) return 0;
    return std::max(rowHeight * static_cast<double>(rows) - std::max(std::floor(height - chromeHeight), 0.0),
                    0.0);
}

void pointer(Hover& hover, ui::PaneId pane, std::int32_t kind, std::uint64_t& offset, std::size_t rows,
             double x, double y, double dy, double width, double height) {
    if (kind == static_cast<std::int32_t>(Kind::leave)) {
        hover = {};
        return;
    }
    const bool moveOrScroll =
        kind == static_cast<std::int32_t>(Kind::move) || kind == static_cast<std::int32_t>(Kind::scroll);
    if (moveOrScroll && std::isfinite(x) && std::isfinite(y)) {
        const bool inside = x >= 0 && x < width && y >= headerHeight && y < height - footerHeight;
        hover = {inside ? std::optional{pane} : std::nullopt, x, y};
    }
    if (kind != static_cast<std::int32_t>(Kind::scroll) || !std::isfinite(dy)) return;
    const double moved =
        std::max(std::min(static_cast<double>(offset) - dy, maximumOffset(rows, height)), 0.0);
    offset = static_cast<std::uint64_t>(moved);
}

std::string fitText(std::string_view text, double width, double size, bool monospaced, std::size_t capacity) {
    if (measure(text, size, monospaced) <= width) return std::string{text};
    if (measure(ellipsis, size, monospaced) > width || capacity < ellipsis.size()) return {};
    std::string_view prefix = base::utf8::cut(text, std::min(text.size(), capacity - ellipsis.size()));
    while (!prefix.empty()) {
        const std::string candidate = std::string{prefix} + std::string{ellipsis};
        if (measure(candidate, size, monospaced) <= width) return candidate;
        prefix = base::utf8::cut(prefix, prefix.size() - 1);
    }
    return std::string{ellipsis};
}

unsigned decimals(std::string_view key, SecurityClass securityClass, std::optional<double> price) {
    if (securityClass == SecurityClass::fx) return key.ends_with("JPY") ? 3 : 4;
    if (securityClass == SecurityClass::govt) return 3;
    if (!price) return 6;
    const double magnitude = std::abs(*price);
    return magnitude >= 1 ? 2 : magnitude >= 0.01 ? 4 : 6;
}

std::string fixed(double value, unsigned digits) {
    if (!std::isfinite(value)) return std::string{dash};
    std::array<char, numberCapacity> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, static_cast<int>(digits));
    if (error != std::errc{}) return std::string{dash};
    std::string text{buffer.data(), end};
    // A value that rounds to zero is shown without a sign.
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string changeText(double change, SecurityClass securityClass, unsigned digits) {
    if (!std::isfinite(change)) return std::string{dash};
    const bool govt = securityClass == SecurityClass::govt;
    std::string number = govt ? fixed(change * 100, 1) : fixed(change, digits);
    if (number == dash) return number;
    std::string text = (change >= 0 ? "+" : "") + number + (govt ? "bp" : "");
    if (text.size() >= numberCapacity) return std::string{dash};
    return text;
}

std::optional<RowRequest> contextRequest(const ui::Context& context, ui::ActionId id, std::int32_t index,
                                         ui::PaneId owner) {
    if (index < 0 || index > lastMenuIndex) return std::nullopt;
    const std::optional<ui::draw::SecurityRow> row = ui::draw::securityAction(context, id);
    const ui::security_actions::Record* record = context.securityRows.find(id);
    if (!row || !record || record->owner != owner || record->kind != rowKind) return std::nullopt;
    return RowRequest{static_cast<std::size_t>(row->security), static_cast<RowAction>(index)};
}

} // namespace market::watchlist_ui
