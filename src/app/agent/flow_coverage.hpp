// The "coverage" object of a flow view, the same in every reply that reports one (order_flow,
// live_view and the flow cursor's inspection): what the stream recorded and what it dropped; and
// the record of a recording gap, as the replies that list gaps give it.
#pragma once

#include "market/orderflow.hpp"

#include <boost/describe.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace app::rpc {

struct GapReply {
    std::uint64_t from_ms = 0;
    std::uint64_t to_ms = 0;
};
BOOST_DESCRIBE_STRUCT(GapReply, (), (from_ms, to_ms))

// `Writer` is a json::Writer or a ReplyWriter: both have these members.
template <typename Writer>
void writeFlowCoverage(Writer& out, const market::orderflow::FlowView& view) {
    const auto optionalTime = [&out](const std::optional<std::uint64_t>& value) {
        if (value) {
            out.unsignedInteger(*value);
        } else {
            out.null();
        }
    };
    out.beginObject();
    out.key("started_ms");
    out.unsignedInteger(view.started_ms);
    out.key("connected");
    out.boolean(view.connected);
    out.key("recorded_only");
    out.boolean(true);
    const std::array<std::pair<std::string_view, const std::optional<std::uint64_t>*>, 4> times = {{
        {"trade_from_ms", &view.trade_from_ms},
        {"trade_to_ms", &view.trade_to_ms},
        {"depth_from_ms", &view.depth_from_ms},
        {"depth_to_ms", &view.depth_to_ms},
    }};
    for (const auto& [key, value] : times) {
        out.key(key);
        optionalTime(*value);
    }
    const std::array<std::pair<std::string_view, std::uint64_t>, 4> counts = {{
        {"dropped_trades", view.dropped_trades},
        {"dropped_depth", view.dropped_depth},
        {"dropped_gaps", view.dropped_gaps},
        {"late_trades", view.late_trades},
    }};
    for (const auto& [key, value] : counts) {
        out.key(key);
        out.unsignedInteger(value);
    }
    out.key("open_gap_ms");
    optionalTime(view.open_gap_ms);
    out.endObject();
}

} // namespace app::rpc
