#include "app/shell/exports.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/commands/commands.hpp"
#include "app/crypto/venue_stream.hpp"
#include "app/crypto/wallet.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/input/context_menus.hpp"
#include "app/input/context_target.hpp"
#include "app/input/pointer.hpp"
#include "app/input/text_input.hpp"
#include "app/shell/app.hpp"
#include "app/shell/lifecycle.hpp"
#include "app/shell/persistence.hpp"
#include "app/shell/render.hpp"
#include "app/shell/replies.hpp"
#include "app/window/palette_session.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "market/request_token.hpp"
#include "workspace/pane.hpp"

namespace app::exports {
namespace {

App* current = nullptr;

std::string_view bytesOf(const char* data, std::uint64_t length) {
    return data ? std::string_view{data, static_cast<std::size_t>(length)} : std::string_view{};
}

// Candle history shares the venue transport with trading but belongs to the history store, which
// asks for it before trading starts and whether or not trading runs.
void cryptoReceived(std::uint64_t token, std::int32_t status, const char* body, std::uint64_t length) {
    if (!current) return;
    const std::string_view text = bytesOf(body, length);
    if (market::request_token::tagOf(token) == market::request_token::TokenTag::history)
        return replies::received(*current, token, status, text);
    crypto::crypto::received(current->crypto, token, status, text);
}

void walletReceived(std::uint64_t generation, const char* json, std::uint64_t length) {
    if (current) crypto::wallet::walletReceived(current->crypto, generation, bytesOf(json, length));
}

} // namespace

void install(App* app) { current = app; }

crypto::crypto::NativeCallbacks cryptoCallbacks() {
    return {.received = cryptoReceived, .wallet = walletReceived};
}

std::uint64_t uiOwner(App& app, ui::SurfaceId surface) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return 0;
    if (surface == ui::surface::workspace) {
        const workspace::Pane* focused = ws->focusedPane();
        if (focused && !focused->floating) return focused->id;
        if (const std::optional<ui::PaneId> last = app.panes.lastFocusedDocked) {
            const workspace::Pane* pane = ws->pane(*last);
            if (pane && !pane->floating) return pane->id;
        }
        for (const workspace::Pane& pane : ws->panes())
            if (!pane.floating) return pane.id;
        return 0;
    }
    if (surface >= ui::surface::firstPopout) {
        const popouts::PopoutRecord* record = popouts::recordOf(app, surface);
        const workspace::Pane* pane = record ? ws->pane(record->pane) : nullptr;
        return pane && pane->floating ? pane->id : 0;
    }
    return 0;
}

} // namespace app::exports

using app::exports::current;

extern "C" {

void qiv_tick(void) {
    if (current) app::lifecycle::tick(*current);
}

void qiv_shutdown(void) {
    if (current) app::lifecycle::shutdown(*current);
}

void qiv_draw(int32_t surface, double width, double height) {
    if (current) app::render::draw(*current, surface, width, height);
}

void qiv_layout(QivSurfaceLayout* out, double width, double height) {
    if (!current || !out) return;
    const app::render::SurfaceLayout layout = app::render::layout(*current, width, height);
    for (std::size_t i = 0; i < layout.size(); ++i)
        out->surfaces[i] = {layout[i].x, layout[i].y, layout[i].w, layout[i].h};
}

void qiv_frame_timing(double drawMilliseconds, double intervalMilliseconds) {
    if (current) app::lifecycle::frameTiming(*current, drawMilliseconds, intervalMilliseconds);
}

uint64_t qiv_workspace_generation(void) { return current ? current->workspaceGeneration.value() : 0; }

uint64_t qiv_ui_owner(int32_t surface) {
    if (!current) return 0;
    // The settings window's pane owns the keyboard of its window while the window is open.
    if (surface == ui::surface::settingsWindow)
        return current->settingsWindow.open ? workspace::settingsPaneId : 0;
    return app::exports::uiOwner(*current, surface);
}

const char* qiv_rpc(const char* request, uint64_t length) {
    if (!current) return app::rpc::outOfMemoryReply.data();
    return app::rpc::handleRequest(*current,
                                   request ? std::string_view{request, length} : std::string_view{});
}

void qiv_pointer(int32_t surface, int32_t kind, double x, double y, double dx, double dy) {
    if (current) app::pointer::route(*current, surface, kind, x, y, dx, dy);
}

int32_t qiv_scrollbar_hit(int32_t surface, double x, double y) {
    return current && app::pointer::scrollbarHit(*current, surface, x, y) ? 1 : 0;
}

void qiv_magnify(int32_t surface, double x, double y, double magnification) {
    if (current) app::pointer::magnify(*current, surface, x, y, magnification);
}

int32_t qiv_cancel_workspace_drag(void) {
    return current && app::pointer::cancelWorkspaceDrag(*current) ? 1 : 0;
}

int32_t qiv_focused_is_chart(void) { return current && app::popouts::focusedIsChart(*current) ? 1 : 0; }

int32_t qiv_context_target(int32_t surface, double x, double y) {
    return current && app::context_target::query(*current, surface, x, y) ? 1 : 0;
}

int32_t qiv_chart_menu_owner(void) { return current ? app::chart_pane::menuOwner(*current) : 0; }

const char* qiv_chart_menu_json(void) { return current ? app::chart_pane::menuJson(*current) : nullptr; }

uint64_t qiv_chart_menu_fingerprint(int32_t owner) {
    return current ? app::chart_pane::menuFingerprint(*current, owner) : 0;
}

void qiv_popout_focused(int32_t surface) {
    if (current) app::popouts::windowFocused(*current, surface);
}

void qiv_popout_geometry(int32_t surface, double x, double y, double width, double height) {
    if (current) app::popouts::windowMoved(*current, surface, x, y, width, height);
}

void qiv_popout_closed(int32_t surface) {
    if (current) app::popouts::windowClosed(*current, surface);
}

void qiv_input(int32_t action, const char* text, uint64_t length) {
    if (!current || (!text && length != 0)) return;
    app::text_input::input(*current, action, text ? std::string_view{text, length} : std::string_view{});
}

void qiv_input_end(int32_t action, int32_t cancelled) {
    if (current) app::text_input::inputEnd(*current, action, cancelled != 0);
}

void qiv_input_submit(int32_t action) {
    if (current) app::text_input::inputSubmit(*current, action);
}

void qiv_action(int32_t action) {
    if (current) app::actions::dispatch(*current, action);
}

void qiv_pan_bars(int32_t bars) {
    if (current) app::chart_pane::panBars(*current, bars);
}

void qiv_received(uint64_t token, int32_t status, const char* body, uint64_t length) {
    if (!current || (!body && length != 0)) return;
    app::replies::received(*current, token, status,
                           body ? std::string_view{body, length} : std::string_view{});
}

void qiv_stream_received(uint64_t token, int32_t event, const char* payload, uint64_t length) {
    if (!current || !current->session.running) return;
    if (market::request_token::tagOf(token) == market::request_token::TokenTag::cryptoStream) {
        app::crypto::venue_stream::received(current->crypto, token, event,
                                            app::exports::bytesOf(payload, length));
        return;
    }
    app::quote_feed::received(*current, token, event, app::exports::bytesOf(payload, length));
}
void qiv_congress_received(uint64_t token, int32_t status, int32_t kind, const char* bytes, uint64_t length) {
    if (!current || !current->session.running || (!bytes && length != 0)) return;
    app::congress_view::received(*current, token, status, kind,
                                 bytes ? std::string_view{bytes, length} : std::string_view{});
}

void qiv_sidebar_context(int32_t ownerAction, int32_t index) {
    if (current) app::context_menus::choose(*current, ownerAction, index);
}

void qiv_search(const char* text, uint64_t length) {
    if (!current || (!text && length != 0)) return;
    app::commands::search(*current, text ? std::string_view{text, length} : std::string_view{});
}

void qiv_command_draft(const char* text, uint64_t length) {
    if (!current || (!text && length != 0)) return;
    app::commands::setDraft(*current, text ? std::string_view{text, length} : std::string_view{});
}

const char* qiv_command_hint(void) { return current ? app::commands::hint(*current) : ""; }

const char* qiv_suggestions(const char* text, uint64_t length) {
    if (!current || (!text && length != 0)) return "[]";
    return app::commands::suggestions(*current, text ? std::string_view{text, length} : std::string_view{});
}

int32_t qiv_command_opens_ticket(const char* text, uint64_t length) {
    if (!current || !text) return 0;
    return app::commands::opensTicket(*current, {text, length}) ? 1 : 0;
}

int32_t qiv_shortcut_recorded(int32_t action, const char* chord, uint64_t length) {
    if (!current || (!chord && length != 0)) return 0;
    const base::Result<void> recorded = app::actions::shortcutRecorded(
        *current, action, chord ? std::string_view{chord, length} : std::string_view{});
    return recorded ? 0 : static_cast<int32_t>(recorded.error());
}

const char* qiv_palette_items(const char* query, uint64_t length) {
    if (!current || (!query && length != 0)) return nullptr;
    return app::palette_session::paletteItems(*current,
                                              query ? std::string_view{query, length} : std::string_view{});
}

uint64_t qiv_palette_size(void) { return current ? app::palette_session::paletteSize(*current) : 0; }

void qiv_palette_execute(uint64_t targetId) {
    if (current) app::palette_session::paletteExecute(*current, targetId);
}

} // extern "C"
