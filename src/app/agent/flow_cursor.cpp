#include "app/agent/flow_cursor.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/live.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace app::rpc::live {
namespace {

using base::Error;
using base::fail;
using workspace::PaneKind;

constexpr std::array<std::string_view, 10> selectKeys = {"method",    "operation", "pane_id", "network",
                                                         "contract",  "from_ms",   "to_ms",   "selected_ms",
                                                         "price_low", "price_high"};
constexpr std::array<std::string_view, 3> readKeys = {"method", "operation", "pane_id"};
constexpr double lastMillisecond = 253402300799000;

enum class Operation : std::uint8_t { state, select, clear };

base::Result<Operation> operationOf(const json::Value& request) {
    const std::string_view name = TRY(jsonString(request, "operation"));
    if (name == "state") return Operation::state;
    if (name == "select") return Operation::select;
    if (name == "clear") return Operation::clear;
    return fail(Error::InvalidCursorOperation);
}

bool printableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

base::Result<std::uint64_t> cursorTime(const json::Value& request, std::string_view key) {
    const double value = TRY(jsonNumber(request, key));
    if (value != std::floor(value) || value < 1 || value > lastMillisecond)
        return fail(Error::InvalidCursorTime);
    return static_cast<std::uint64_t>(value);
}

base::Result<panes::flow_cursor::Request> cursorRequest(const json::Value& request) {
    panes::flow_cursor::Request cursor;
    // A network or contract that is missing or not a string is as wrong as a misspelt one.
    const base::Result<std::string_view> network = jsonString(request, "network");
    if (!network || (*network != "live" && *network != "testnet")) return fail(Error::InvalidPublicNetwork);
    cursor.network = *network == "live";
    const base::Result<std::string_view> contract = jsonString(request, "contract");
    if (!contract || contract->empty() || contract->size() > 95 || !printableAscii(*contract))
        return fail(Error::InvalidPublicContract);
    cursor.contract = std::string{*contract};
    cursor.from_ms = TRY(cursorTime(request, "from_ms"));
    cursor.to_ms = TRY(cursorTime(request, "to_ms"));
    cursor.selected_ms = TRY(cursorTime(request, "selected_ms"));
    if (cursor.from_ms > cursor.selected_ms || cursor.selected_ms >= cursor.to_ms)
        return fail(Error::InvalidCursorTime);
    if (request.find("price_low")) cursor.price_low = TRY(jsonNumber(request, "price_low"));
    if (request.find("price_high")) cursor.price_high = TRY(jsonNumber(request, "price_high"));
    if (cursor.price_low.has_value() != cursor.price_high.has_value()) return fail(Error::InvalidCursorPrice);
    if (cursor.price_low && (*cursor.price_low < 0 || !(*cursor.price_high > *cursor.price_low)))
        return fail(Error::InvalidCursorPrice);
    return cursor;
}

} // namespace

base::Result<const char*> rpcFlowCursor(App& app, const json::Value& request) {
    const Operation operation = TRY(operationOf(request));
    if (!request.find("pane_id")) return fail(Error::PaneIdRequired);
    const std::span<const std::string_view> allowed = operation == Operation::select
                                                          ? std::span<const std::string_view>{selectKeys}
                                                          : std::span<const std::string_view>{readKeys};
    for (const json::Member& member : request.asObject()->members())
        if (std::find(allowed.begin(), allowed.end(), member.key) == allowed.end())
            return fail(Error::UnexpectedArgument);
    std::optional<panes::flow_cursor::Request> cursor;
    if (operation == Operation::select) cursor = TRY(cursorRequest(request));

    const workspace::Pane* pane = TRY(rpcExistingPane(app, request));
    if (pane->kind != PaneKind::chart && pane->kind != PaneKind::book && pane->kind != PaneKind::tape &&
        pane->kind != PaneKind::radar)
        return fail(Error::FlowCursorPaneRequired);
    const workspace::PaneId id = pane->id;
    if (operation == Operation::select) {
        TRY(panes::flow_cursor::jumpLinked(app, *pane, *cursor));
        // Retargeting may have changed the pane record; read it again.
        pane = TRY(rpcExistingPane(app, request));
        TRY(panes::flow_cursor::select(app, *pane, *cursor, true));
        kesto_redraw();
    } else if (operation == Operation::clear) {
        panes::flow_cursor::clear(app, *pane);
        kesto_redraw();
    }
    const std::optional<json::Value> inspection = TRY(panes::flow_cursor::snapshot(app, *pane));
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("pane_id");
        out.unsignedInteger(id);
        out.key("inspection");
        if (inspection) {
            out.value(*inspection);
        } else {
            out.null();
        }
    });
}

} // namespace app::rpc::live
