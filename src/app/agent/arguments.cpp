#include "app/agent/arguments.hpp"

#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;

constexpr double maxOffset = 9007199254740991.0; // 2^53 - 1
constexpr std::size_t maxDecimalDigits = 20;

bool whole(double value) { return std::trunc(value) == value; }

} // namespace

base::Result<std::string_view> jsonString(const json::Value& arguments, std::string_view key) {
    if (!arguments.isObject()) return fail(Error::ExpectedObject);
    const json::Value* value = arguments.find(key);
    if (!value) return fail(Error::MissingArgument);
    const std::string* text = value->asString();
    if (!text) return fail(Error::ExpectedString);
    return std::string_view{*text};
}

base::Result<double> jsonNumber(const json::Value& arguments, std::string_view key,
                                std::optional<double> fallback) {
    if (!arguments.isObject()) return fail(Error::ExpectedObject);
    const json::Value* value = arguments.find(key);
    if (!value) {
        if (fallback) return *fallback;
        return fail(Error::MissingArgument);
    }
    double number = 0;
    if (const std::int64_t* integer = value->asInteger()) {
        number = static_cast<double>(*integer);
    } else if (const double* floating = value->asFloat()) {
        number = *floating;
    } else {
        return fail(Error::ExpectedNumber);
    }
    if (!std::isfinite(number)) return fail(Error::InvalidNumber);
    return number;
}

base::Result<Page> rpcPage(const json::Value& arguments, std::uint64_t total) {
    const double offset = TRY(jsonNumber(arguments, "offset", 0.0));
    const double limit = TRY(jsonNumber(arguments, "limit", defaultPageLimit));
    if (offset < 0 || offset > maxOffset || !whole(offset)) return fail(Error::InvalidPagination);
    if (limit < 1 || limit > maxPageLimit || !whole(limit)) return fail(Error::InvalidPagination);
    const std::uint64_t start = std::min(static_cast<std::uint64_t>(offset), total);
    return Page{start, start + std::min(static_cast<std::uint64_t>(limit), total - start)};
}

base::Result<double> wholeNumber(const json::Value& arguments, std::string_view key, double low, double high,
                                 Error failure, std::optional<double> fallback) {
    const double number = TRY(jsonNumber(arguments, key, fallback));
    if (!whole(number) || number < low || number > high) return fail(failure);
    return number;
}

std::optional<std::uint64_t> decimalText(std::string_view text) {
    if (text.empty() || text.size() > maxDecimalDigits) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

base::Result<void> rpcPane(App& app, const json::Value& arguments, Focus focus) {
    using workspace::settingsPaneId;
    if (!arguments.find("pane_id")) {
        pane_actions::bindFocused(app);
        if (focus == Focus::move) return pane_actions::activateFocusedCrypto(app);
        return {};
    }
    const auto id = static_cast<workspace::PaneId>(
        TRY(wholeNumber(arguments, "pane_id", 1, static_cast<double>(settingsPaneId), Error::InvalidPaneId)));
    workspace::Workspace* ws = pane_actions::current(app);
    if (id == settingsPaneId ? !app.settingsWindow.open : !ws || !ws->pane(id))
        return fail(Error::UnknownPane);

    if (focus == Focus::move) {
        if (id == settingsPaneId) {
            pane_actions::syncFocused(app);
            app.settingsWindow.focused = true;
            pane_actions::bindFocused(app);
        } else if (ws->focus(id)) {
            app.settingsWindow.focused = false;
        }
    }
    // A copy: binding writes the previously bound pane back first, which may be this record.
    const workspace::Pane pane = *pane_actions::paneForId(app, id);
    pane_actions::bindPane(app, pane);
    if (focus == Focus::move) return pane_actions::activateFocusedCrypto(app);
    return {};
}

} // namespace app::rpc
