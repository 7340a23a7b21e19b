// Errors are values: a fallible function returns Result<T>, which holds a T or an Error.
// TRY unwraps a Result inside a function that itself returns a Result, as in
//     const Node& node = TRY(lookup(id));
#pragma once

#include "base/error.hpp"

#include <expected>
#include <type_traits>
#include <utility>

namespace base {

template <typename T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(error); }

} // namespace base

// GCC and Clang statement expressions: the value of the last statement is the value of the
// whole expression, so TRY can be used on the right of an assignment.
#define TRY(expression)                                                                                      \
    __extension__({                                                                                          \
        auto&& try_result_ = (expression);                                                                   \
        if (!try_result_) return ::std::unexpected<::base::Error>(try_result_.error());                      \
        ::base::detail::unwrap(::std::forward<decltype(try_result_)>(try_result_));                          \
    })

namespace base::detail {

// Returns the value by value, so nothing refers into the Result once the expression ends.
template <typename R, typename T = typename std::remove_cvref_t<R>::value_type>
T unwrap(R&& result) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else {
        return std::move(*result);
    }
}

} // namespace base::detail
