#include "app/app_fixture.hpp"
#include "app/shell/render.hpp"

#include "boundary/qiv.h"

#include "app/shell/exports.hpp"

namespace {

using app_test::AppTest;
using ui::Rect;

TEST_F(AppTest, LaysOutTheFiveSurfaces) {
    struct Case {
        std::string_view name;
        double width, height, scale, progress;
        bool right;
        Rect sidebar, header, workspace, watchlist;
    };
    const Case cases[] = {
        {"shown left",
         1440,
         940,
         1.0,
         1.0,
         false,
         {0, 38, 232, 902},
         {232, 0, 1208, 38},
         {238, 44, 1196, 871},
         {1434, 44, 0, 871}},
        {"hidden",
         1440,
         940,
         1.0,
         0.0,
         false,
         {0, 38, 0, 902},
         {76, 0, 1364, 38},
         {6, 44, 1428, 871},
         {1434, 44, 0, 871}},
        {"half shown",
         1440,
         940,
         1.0,
         0.5,
         false,
         {-116, 38, 232, 902},
         {116, 0, 1324, 38},
         {122, 44, 1312, 871},
         {1434, 44, 0, 871}},
        {"shown right",
         1440,
         940,
         1.0,
         1.0,
         true,
         {1208, 38, 232, 902},
         {76, 0, 1132, 38},
         {6, 44, 1196, 871},
         {1202, 44, 0, 871}},
        {"compact",
         1440,
         940,
         0.82,
         0.0,
         false,
         {0, 38, 0, 902},
         {76, 0, 1364, 38},
         {5, 43, 1430, 872.5},
         {1435, 43, 0, 872.5}},
        {"comfortable",
         1440,
         940,
         1.2,
         0.0,
         false,
         {0, 38, 0, 902},
         {76, 0, 1364, 38},
         {7, 45, 1426, 869.5},
         {1433, 45, 0, 869.5}},
        {"too narrow",
         10,
         40,
         1.0,
         1.0,
         false,
         {0, 38, 232, 2},
         {232, 0, 0, 38},
         {238, 44, 0, 0},
         {238, 44, 0, 0}},
    };
    app::exports::install(app.get());
    for (const Case& c : cases) {
        recording_kesto::answers().sidebarProgress = c.progress;
        app->ui.verticalScale = c.scale;
        app->view.sidebarRight = c.right;
        QivSurfaceLayout out{};
        qiv_layout(&out, c.width, c.height);
        const auto rect = [&](int i) {
            return Rect{out.surfaces[i].x, out.surfaces[i].y, out.surfaces[i].w, out.surfaces[i].h};
        };
        EXPECT_EQ(rect(0), (Rect{0, 0, c.width, c.height})) << c.name;
        EXPECT_EQ(rect(1), c.sidebar) << c.name;
        EXPECT_EQ(rect(2), c.header) << c.name;
        EXPECT_EQ(rect(3), c.workspace) << c.name;
        EXPECT_EQ(rect(4), c.watchlist) << c.name;
        EXPECT_EQ(app->window.width, c.width) << c.name;
    }
    app::exports::install(nullptr);
}

} // namespace
