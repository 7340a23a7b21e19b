// Where a security's bars came from. Tag names are the stored texts.
#pragma once

#include <boost/describe/enum.hpp>

#include <cstdint>

namespace market::data_source {

// A single bar is never mixed; a series whose bars came from two or more sources is.
enum class Source : std::uint8_t { hyperliquid, derive, sample, mixed };
BOOST_DESCRIBE_ENUM(Source, hyperliquid, derive, sample, mixed)

} // namespace market::data_source
