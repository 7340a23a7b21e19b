// The security search pane: a query field over the registry's ranked matches, each row opening
// that security's chart.
#pragma once

#include "app/input/actions.hpp"
#include "base/result.hpp"
#include "ui/types.hpp"

#include <cstddef>
#include <optional>
#include <string_view>

namespace app {
struct App;
}
namespace workspace {
struct Pane;
}

namespace app::search_pane {

inline constexpr ui::ActionId queryField = actions::range::search.first;
// 440 + row of the drawn matches.
inline constexpr ui::ActionId firstRow = queryField + 10;
inline constexpr std::size_t maxRows = 40;

void draw(App& app, const workspace::Pane& pane, double width, double height);

// A row of the bound search pane: opens that security's chart. None for other ids or panes.
std::optional<base::Result<void>> action(App& app, ui::ActionId local);

// The query field of a search pane: the pane's query takes the text (`InvalidQuery`) and the list
// returns to its top. False for other fields.
bool input(App& app, ui::PaneId owner, ui::ActionId local, std::string_view text);

// The agent's "security.query" of the bound search pane. `SearchNotVisible`, `InvalidQuery`.
base::Result<void> setQueryField(App& app, std::string_view field, std::string_view value);

} // namespace app::search_pane
