// The official disclosure sites. The fetcher's allow-list names the same hosts.
#pragma once

#include <string_view>

namespace congress::sources {

inline constexpr std::string_view houseClerkHost = "clerk.house.gov";
inline constexpr std::string_view houseDisclosureHost = "disclosures-clerk.house.gov";
inline constexpr std::string_view senateHost = "www.senate.gov";
inline constexpr std::string_view senateSearchHost = "efdsearch.senate.gov";

inline constexpr std::string_view houseDisclosureOrigin = "https://disclosures-clerk.house.gov";
inline constexpr std::string_view senateSearchOrigin = "https://efdsearch.senate.gov";

} // namespace congress::sources
