#include "app/input/text_input.hpp"

#include "app/crypto/panes/actions.hpp"
#include "app/disclosures/actions.hpp"
#include "app/disclosures/panes.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/markets/live_markets.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/preferences_window.hpp"
#include "app/window/search_pane.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"
#include "workspace/sidebar_draw.hpp"
#include "workspace/workspace_controller.hpp"

namespace app::text_input {
namespace {

using base::Error;
using workspace::sidebar_ui::renameField;

std::string_view cut(std::string_view text) { return base::utf8::cut(text, maxInputBytes); }

void finishLayoutRename(App& app, bool cancel) {
    const base::Result<void> done = layout_actions::finishSidebarRename(app, cancel);
    if (!done) {
        app.layouts.sidebarRename.error = true;
        const Error e = done.error();
        if (e == Error::AlreadyExists) {
            app.status.set(layoutNameTaken, true);
        } else if (e == Error::InvalidName) {
            app.status.set(layoutNameInvalid, true);
        } else {
            app.status.show(e);
        }
    }
    persistence::savePreferences(app);
    kesto_redraw();
}

// The commit of a tab rename; the state belongs to the current workspace and the pane.
void commitTabRename(App& app, workspace::Workspace& ws, ui::PaneId id) {
    workspace::pane_chrome::RenameState& rename = app.panes.tabRename;
    const workspace::Pane* pane = ws.pane(id);
    if (!pane) {
        rename.clear();
        return;
    }
    if (rename.invalid) {
        app.status.set(tabNameInvalid, true);
        return;
    }
    const std::string_view trimmed = base::ascii::trim(rename.text);
    workspace::Pane automatic = *pane;
    automatic.title.clear();
    const std::string title =
        trimmed == workspace::workspace_controller::title(automatic) ? std::string{} : std::string{trimmed};
    workspace::Pane* target = ws.pane(id);
    if (!target) {
        app.status.set("UnknownPane", true);
        return;
    }
    if (title.size() > workspace::pane_chrome::maxRenameBytes || !base::utf8::valid(title) ||
        title.find('\0') != std::string::npos || !target->setTitle(title)) {
        app.status.set(tabNameInvalid, true);
        return;
    }
    rename.clear();
    persistence::savePreferences(app);
}

} // namespace

void input(App& app, ui::ActionId action, std::string_view text) {
    app.ui.scrollbars.endDrag();
    const ui::ActionId local = ui::localIndex(action);
    if (local == renameField) {
        if (app.layouts.sidebarRename.input(cut(text))) kesto_redraw();
        return;
    }
    const std::optional<ui::PaneId> owner = ui::draw::actionPane(app.ui, action);
    if (local == actions::range::tabRename.first) {
        if (owner && pane_actions::current(app) && app.panes.tabRename.input(*owner, cut(text)))
            kesto_redraw();
        return;
    }
    pane_actions::syncFocused(app);
    if (!owner) return;
    if (*owner == workspace::settingsPaneId) {
        if (!app.settingsWindow.open) return;
        pane_actions::syncFocused(app);
        app.settingsWindow.focused = true;
        pane_actions::bindFocused(app);
    } else {
        workspace::Workspace* ws = pane_actions::current(app);
        if (!ws || !ws->pane(*owner) || !ws->focus(*owner)) return;
        app.settingsWindow.focused = false;
        pane_actions::bindFocused(app);
    }
    if (text.size() > maxInputBytes) {
        app.status.set(tooLong, true);
        persistence::savePreferences(app);
        kesto_redraw();
        return;
    }
    // The live-markets pane's own fields come first, then the crypto controller's, then the other
    // pane bodies'.
    if (std::optional<base::Result<void>> live = panes::live_markets::input(app, local, text)) {
        if (!*live) return app.status.show(live->error());
        pane_actions::syncFocused(app);
    } else if (const base::Result<bool> taken = crypto::crypto::input(app, local, text); !taken) {
        return app.status.show(taken.error());
    } else if (*taken) {
        return kesto_redraw();
    } else if (preferences_window::input(app, *owner, local, text) ||
               search_pane::input(app, *owner, local, text)) {
        return;
    } else if (local == action_range::id(action_range::CongressPane::searchInput) &&
               app.panes.bound.panel == pane_actions::BoundPanel::congress) {
        if (const base::Result<void> set = congress_ui::setField(app, "congress.query", text); !set)
            app.status.show(set.error());
        pane_actions::syncFocused(app);
    } else if (std::optional<base::Result<void>> edited = monitor_panes::input(app, local, text)) {
        if (!*edited) app.status.show(edited->error());
        pane_actions::syncFocused(app);
    }
    persistence::savePreferences(app);
    kesto_redraw();
}

void inputEnd(App& app, ui::ActionId action, bool cancelled) {
    const ui::ActionId local = ui::localIndex(action);
    if (local == renameField) return finishLayoutRename(app, cancelled);
    if (local != actions::range::tabRename.first) return;
    const std::optional<ui::PaneId> owner = ui::draw::actionPane(app.ui, action);
    workspace::Workspace* ws = pane_actions::current(app);
    if (!owner || !ws) return;
    workspace::pane_chrome::RenameState& rename = app.panes.tabRename;
    if (rename.belongsTo(app.workspaceGeneration.value(), *owner)) {
        if (cancelled) {
            rename.clear();
        } else {
            commitTabRename(app, *ws, *owner);
        }
    }
    kesto_redraw();
}

void inputSubmit(App& app, ui::ActionId action) {
    const ui::ActionId local = ui::localIndex(action);
    if (local == renameField) return finishLayoutRename(app, false);
    if (local == actions::range::tabRename.first) inputEnd(app, action, false);
}

void commitInputs(App& app) {
    workspace::Workspace* ws = pane_actions::current(app);
    const std::optional<ui::PaneId> before = ws ? ws->focusedId() : std::nullopt;
    kesto_commit_inputs();
    ws = pane_actions::current(app);
    if (!ws || !before || ws->focusedId() == before) return;
    pane_actions::syncFocused(app);
    ws->focus(*before);
    pane_actions::bindFocused(app);
}

} // namespace app::text_input
