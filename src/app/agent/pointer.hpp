// The `pointer` method: a pointer event of an agent on the workspace, the sidebar's scrollbar or
// a pane given by id, sent through the same entry point as the native canvases' events.
#pragma once

#include "base/result.hpp"
#include "ui/types.hpp"
#include "json/value.hpp"

#include <string_view>

namespace app {
struct App;
}

namespace app::rpc {

// |x|, |y|, |dx| and |dy| beyond this give `CoordinateOutOfRange`.
inline constexpr double maxPointerCoordinate = 100000;

// The surface a request without "pane_id" addresses: the workspace (3) by default, or the
// sidebar (1), whose scrollbar is all an agent may point at.
base::Result<ui::SurfaceId> rpcPointerSurface(App& app, const json::Value& arguments, std::string_view kind,
                                              double x, double y);
// Sends the events of one kind ("move", "click", "scroll" ...); `InvalidPointerKind` for others.
base::Result<void> rpcPointer(ui::SurfaceId surface, std::string_view kind, double x, double y, double dx,
                              double dy);

base::Result<const char*> rpcPointerMethod(App& app, const json::Value& arguments);

} // namespace app::rpc
