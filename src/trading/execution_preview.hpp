// Estimates shown before an order is reviewed. Floats are for display only; the order itself is
// always computed in exact decimals.
#pragma once

#include "base/result.hpp"

#include <string_view>

namespace trading::execution_preview {

// A positive decimal text as a float: `InvalidDecimal`, `AmountMustBePositive` for zero, and
// `InvalidNumber` when the float is not finite and positive.
base::Result<double> positive(std::string_view text);

} // namespace trading::execution_preview
