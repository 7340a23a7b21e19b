// The view state JSON kept in the preference "workspace": the network, selection, range,
// interval, sidebar and watchlist of the main window. Written compact; read key by key, a missing
// key or a value of another type keeping what the application has.
#pragma once

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace app {
struct App;
}

namespace app::view_state {

// {"version":1,"market_data_network":…,"selected":…,"range":…,"interval":…,"sidebar_visible":…,
//  "sidebar_right":…,"watchlist_visible":…,"watch":[…]}
std::string write(const App& app);

enum class Read { applied, rejected };
// Applies what the text holds. A text that is not a JSON object changes nothing and is
// rejected; so is one whose "watch" the watchlist refuses (the rest still applies), and then
// `watchError` holds the watchlist's error.
struct Outcome {
    Read read = Read::applied;
    base::Error watchError = base::Error::none;
};
Outcome apply(App& app, std::string_view text);

} // namespace app::view_state
