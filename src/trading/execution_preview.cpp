#include "trading/execution_preview.hpp"

#include "trading/crypto_protocol/decimal.hpp"

#include <charconv>
#include <cmath>

namespace trading::execution_preview {

base::Result<double> positive(std::string_view text) {
    const auto value = TRY(crypto_protocol::Decimal::parse(text));
    if (value.isZero()) return base::fail(base::Error::AmountMustBePositive);
    double result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(result) || result <= 0)
        return base::fail(base::Error::InvalidNumber);
    return result;
}

} // namespace trading::execution_preview
