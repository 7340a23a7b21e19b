#include "market/flow_inspection.hpp"

#include "market/orderflow.hpp"

#include <cmath>

namespace market::flow_inspection {

base::Result<void> validate(const FlowInspection& request) {
    TRY(orderflow::Identity::make(request.contract, request.network));
    if (request.from_ms < 1 || request.to_ms > orderflow::maxTime || request.from_ms >= request.to_ms ||
        request.selected_ms < request.from_ms || request.selected_ms >= request.to_ms)
        return base::fail(base::Error::InvalidInspectionWindow);
    if (!request.price_low && !request.price_high) return {};
    if (!request.price_low || !request.price_high) return base::fail(base::Error::InvalidInspectionPrice);
    const double low = *request.price_low;
    const double high = *request.price_high;
    if (!std::isfinite(low) || !std::isfinite(high) || low < 0 || low >= high)
        return base::fail(base::Error::InvalidInspectionPrice);
    return {};
}

} // namespace market::flow_inspection
