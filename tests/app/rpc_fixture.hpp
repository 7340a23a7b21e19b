// A started application that answers agent requests through qiv_rpc, over the recording native
// layer, with helpers to draw its frames and read its replies.
#pragma once

#include "app/app_fixture.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/render.hpp"
#include "boundary/qiv.h"
#include "ui/frame.hpp"

#include "json/value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace rpc_test {

constexpr ui::ActionId paneAction(ui::PaneId pane, ui::ActionId local) {
    return ui::firstPaneAction + static_cast<ui::ActionId>(pane) * ui::paneActionSpan + local;
}

class RpcApp : public app_test::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(start());
        app::exports::install(app.get());
    }
    void TearDown() override { app::exports::install(nullptr); }

    static std::string call(std::string_view request) { return qiv_rpc(request.data(), request.size()); }
    // The reply parsed; a reply that is not JSON fails the test.
    static json::Value reply(std::string_view request) {
        const std::string text = call(request);
        base::Result<json::Value> parsed = json::parse(text);
        EXPECT_TRUE(parsed) << text;
        return parsed ? std::move(*parsed) : json::Value{};
    }
    // The error text of a failure reply, or "" for a success.
    static std::string error(std::string_view request) {
        const json::Value answer = reply(request);
        const json::Value* ok = answer.find("ok");
        if (ok && ok->asBool() && *ok->asBool()) return "";
        const json::Value* text = answer.find("error");
        return text && text->asString() ? *text->asString() : "<no error>";
    }
    static std::string failure(std::string_view name) {
        return R"({"ok":false,"error":")" + std::string{name} + R"("})";
    }

    workspace::Workspace& ws() { return *app::pane_actions::current(*app); }

    // One frame of the workspace surface at the window's current size.
    void drawWorkspace() {
        const app::render::SurfaceLayout surfaces =
            app::render::layout(*app, app->window.width, app->window.height);
        const ui::Rect& area = surfaces[ui::surface::workspace];
        qiv_draw(ui::surface::workspace, area.w, area.h);
    }
    // The first control of the frame under this local id and pane.
    const ui::FrameControl* control(ui::PaneId pane, ui::ActionId local) const {
        const ui::ActionId id = paneAction(pane, local);
        for (const ui::FrameControl& c : app->ui.controls)
            if (c.action == id) return &c;
        return nullptr;
    }
    // Declares a control on the workspace surface as a frame would have.
    void declare(ui::ActionId action, std::string_view label = "Button", ui::Rect rect = {10, 10, 40, 20}) {
        ui::FrameControl c{.rect = rect, .surface = ui::surface::workspace, .action = action};
        c.labelLength = static_cast<std::uint16_t>(label.copy(c.labelBytes.data(), ui::maxLabelBytes));
        app->ui.controls.push_back(c);
    }
    // The recorded calls of a kind from position `from` of the log on.
    static std::vector<recording_kesto::Call> callsSince(std::size_t from, recording_kesto::Kind kind) {
        std::vector<recording_kesto::Call> found;
        const std::vector<recording_kesto::Call>& all = recording_kesto::calls();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].kind == kind) found.push_back(all[i]);
        return found;
    }
    static void issueToken(ui::SurfaceId surface, ui::ActionId action, std::uint64_t token) {
        recording_kesto::answers().tokens[{surface, action}] = token;
    }
};

} // namespace rpc_test
