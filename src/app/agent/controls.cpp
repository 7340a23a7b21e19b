#include "app/agent/controls.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/state.hpp"
#include "app/crypto/panes/market_views_draw.hpp"
#include "app/crypto/review.hpp"
#include "app/disclosures/actions.hpp"
#include "app/docking/layout_actions.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/actions.hpp"
#include "app/markets/live_markets.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "app/window/search_pane.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"
#include "boundary/qiv.h"
#include "chart/chart_menu.hpp"
#include "market/market_panels.hpp"
#include "settings/help_draw.hpp"
#include "settings/preferences.hpp"
#include "settings/window_draw.hpp"
#include "ui/draw.hpp"
#include "workspace/pane_menus.hpp"
#include "workspace/sidebar_draw.hpp"

#include "base/hash.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <array>
#include <limits>

namespace app::rpc {
namespace {

using action_range::CongressPane;
using action_range::CryptoPane;
using action_range::LiveMarkets;
using action_range::MonitorPanel;

using base::Error;
using base::fail;
using workspace::PaneKind;

struct FieldRange {
    ui::ActionId first;
    ui::ActionId last;
    std::string_view field;
};

// Local indices of the text fields and the names `set_field` takes for them.
constexpr std::array<FieldRange, 28> fieldRanges = {{
    {search_pane::queryField, search_pane::queryField, "security.query"},
    {action_range::id(MonitorPanel::filterPrompt), action_range::id(MonitorPanel::filterPrompt),
     "news.filter"},
    {actions::studiesAlias, actions::studiesAlias, "chart.studies"},
    {action_range::id(CongressPane::promptQuery), action_range::id(CongressPane::promptQuery),
     "congress.query"},
    {action_range::id(CongressPane::promptTicker), action_range::id(CongressPane::promptTicker),
     "congress.ticker"},
    {action_range::id(CongressPane::searchInput), action_range::id(CongressPane::searchInput),
     "congress.query"},
    {action_range::id(action_range::SettingsWindow::fontScale),
     action_range::id(action_range::SettingsWindow::fontScale), "settings.font_scale"},
    {action_range::id(settings::help_ui::Control::capture),
     action_range::id(settings::help_ui::Control::capture), "settings.shortcut"},
    {action_range::id(settings::help_ui::Control::filter),
     action_range::id(settings::help_ui::Control::filter), "settings.shortcut_filter"},
    {actions::range::shortcutRows.first, actions::range::shortcutRows.last, "settings.shortcut"},
    {actions::range::tabRename.first, actions::range::tabRename.first, "pane.title"},
    {layout_actions::browser::nameField, layout_actions::browser::nameField, "layout.save_as"},
    {layout_actions::browser::importPathField, layout_actions::browser::importPathField,
     "layout.import_path"},
    {layout_actions::browser::pathField, layout_actions::browser::pathField, "layout.io_path"},
    {workspace::sidebar_ui::renameField, workspace::sidebar_ui::renameField, "layout.sidebar_name"},
    {action_range::id(LiveMarkets::query), action_range::id(LiveMarkets::query), "live.query"},
    {action_range::id(LiveMarkets::largeTrade), action_range::id(LiveMarkets::largeTrade),
     "radar.large_trade_usd"},
    {action_range::id(LiveMarkets::volumeBurst), action_range::id(LiveMarkets::volumeBurst),
     "radar.volume_burst_usd"},
    {action_range::id(LiveMarkets::spreadBps), action_range::id(LiveMarkets::spreadBps), "radar.spread_bps"},
    {action_range::id(LiveMarkets::depthDrop), action_range::id(LiveMarkets::depthDrop),
     "radar.depth_drop_percent"},
    {action_range::id(CryptoPane::owner), action_range::id(CryptoPane::owner), "crypto.owner"},
    {action_range::id(CryptoPane::market), action_range::id(CryptoPane::market), "crypto.market"},
    {action_range::id(CryptoPane::size), action_range::id(CryptoPane::size), "crypto.size"},
    {action_range::id(CryptoPane::price), action_range::id(CryptoPane::price), "crypto.price"},
    {action_range::id(CryptoPane::trigger), action_range::id(CryptoPane::trigger), "crypto.trigger"},
    {action_range::id(CryptoPane::subaccount), action_range::id(CryptoPane::subaccount), "crypto.subaccount"},
    {action_range::id(CryptoPane::fee), action_range::id(CryptoPane::fee), "crypto.fee"},
    {action_range::id(CryptoPane::leverage), action_range::id(CryptoPane::leverage), "crypto.leverage"},
}};

// Shortcut-capture buttons: the first shortcut row + the bindable action's index, and the one of
// the selected action.
constexpr ui::ActionId shortcutButton = action_range::id(settings::help_ui::Control::capture);
constexpr ui::ActionId firstShortcutRow = actions::range::shortcutRows.first;
constexpr ui::ActionId lastShortcutRow =
    firstShortcutRow + static_cast<ui::ActionId>(settings::actionCount) - 1;
constexpr ui::ActionId firstCredentialInput = actions::range::passiveHigh.first + 400;
constexpr ui::ActionId lastCredentialInput = firstCredentialInput + 3;

// Controls whose plain press only opens a menu: the chart's indicator button, add-tab, the pane
// options and add-panel buttons.
constexpr std::array<ui::ActionId, 4> menuOnlyButtons = {
    action_range::id(action_range::ChartView::studies), action_range::id(action_range::Window::addTab),
    action_range::id(action_range::Window::dockPane), action_range::id(action_range::Window::addPanel)};
// Menu items that open a text prompt.
constexpr std::int64_t chartCustomizeItem = action_range::id(action_range::ChartMenu::customizeStudies);
constexpr std::int64_t renameTabItem = workspace::pane_menus::renameItem;

// Context digest inputs.
constexpr std::size_t maxSecurityKeyBytes = 96;
constexpr std::size_t maxRowQueryBytes = 192;
constexpr std::size_t maxLayoutNameBytes = 96;
constexpr ui::ActionId layoutThemeSwitch = action_range::id(action_range::SettingsWindow::layoutTheme);
// A security row whose flags' low bits are this lists the results of its pane's query.
constexpr std::uint8_t queryRowFlags = 2;
constexpr std::uint8_t rowFlagMask = 3;

bool isShortcutCapture(ui::ActionId local) {
    return local == shortcutButton || (local >= firstShortcutRow && local <= lastShortcutRow);
}

// The cancel buttons of a crypto pane's open orders and the order id text each acts on.
constexpr ui::ActionId cancelRowFirst = action_range::id(CryptoPane::cancelRow);
constexpr ui::ActionId cancelRows = 100;
constexpr std::size_t maxCancelTargetBytes = 128;

class DigestStream {
public:
    void u64(std::uint64_t value) {
        for (int shift = 0; shift < 64; shift += 8)
            bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    void u32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    void byte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void text(std::string_view text, std::size_t maxBytes) { bytes_.append(base::utf8::cut(text, maxBytes)); }
    std::uint64_t digest(std::uint64_t seed) const { return base::wyhash(bytes_, seed); }

private:
    std::string bytes_;
};

std::uint8_t networkByte(const App& app) { return app.view.liveNetwork() ? 1 : 0; }

// The rows and cells of a live-markets pane: each acts on the contract and event it showed.
constexpr ui::ActionId liveRowFirst = action_range::id(LiveMarkets::firstTarget);

// What a live-markets row control of the last frame acts on, while the registry still lists its
// contract at its security on this network; 0 for anything else.
std::uint64_t liveRowContext(const App& app, const workspace::Pane& pane, ui::ActionId local) {
    if (local < liveRowFirst ||
        local >= liveRowFirst + static_cast<ui::ActionId>(panes::live_markets::maxTargets))
        return 0;
    const panes::live_markets::State* state =
        panes::live_markets::currentState(app.liveMarkets, panes::live_markets::sourceOf(app), pane.id);
    const auto number = static_cast<std::size_t>(local - liveRowFirst);
    if (!state || number >= state->targets.size()) return 0;
    const panes::live_markets::Target& target = state->targets[number];
    const market::securities::Symbol* record = app.registry.at(target.security);
    const bool live = app.view.liveNetwork();
    if (!record || !record->contract || *record->contract != target.contract || target.live != live) return 0;
    DigestStream row;
    row.text(target.contract, std::numeric_limits<std::size_t>::max());
    row.u64(target.security);
    row.byte(target.event ? 1 : 0);
    // A radar row is the event it shows: another event under the row is another control.
    return row.digest(target.event ? target.event->id : 0);
}

std::optional<std::uint64_t> securityRowContext(const App& app, ui::ActionId action) {
    if (!ui::security_actions::isSecurityRowAction(action)) return std::nullopt;
    if (!ui::draw::securityAction(app.ui, action)) return std::nullopt;
    const ui::security_actions::Record* row = app.ui.securityRows.find(action);
    if (!row) return std::nullopt;
    DigestStream stream;
    stream.u64(row->owner);
    stream.u64(row->security);
    stream.u64(row->rowValue);
    stream.text(row->key, std::numeric_limits<std::size_t>::max());
    if ((row->rowFlags & rowFlagMask) == queryRowFlags) {
        const workspace::Workspace* ws = pane_actions::current(app);
        if (const workspace::Pane* pane = ws ? ws->pane(row->owner) : nullptr)
            stream.text(pane->query, maxRowQueryBytes);
    }
    return stream.digest(row->kind);
}

const workspace::Pane* contextPane(const App& app, ui::PaneId id) {
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return nullptr;
    if (id == workspace::settingsPaneId) return app.settingsWindow.open ? &app.panes.settingsPane : nullptr;
    return ws->pane(id);
}

// The first control of the current frame that carries the ActionId and can be seen.
std::optional<ui::FrameControl> visibleControl(const App& app, ui::ActionId action,
                                               const render::SurfaceLayout& surfaces) {
    for (const ui::FrameControl& control : app.ui.controls)
        if (control.action == action && popouts::controlVisible(app, control, surfaces)) return control;
    return std::nullopt;
}

} // namespace

std::string_view inputField(ui::ActionId action) {
    const ui::ActionId local = ui::localIndex(action);
    for (const FieldRange& range : fieldRanges)
        if (local >= range.first && local <= range.last) return range.field;
    return {};
}

std::optional<std::string> shortcutPrefix(const App& app, ui::ActionId action) {
    const ui::ActionId local = ui::localIndex(action);
    std::size_t row = 0;
    if (local == shortcutButton) {
        row = app.actions.captureRow;
    } else if (local >= firstShortcutRow && local <= lastShortcutRow) {
        row = static_cast<std::size_t>(local - firstShortcutRow);
    } else {
        return std::nullopt;
    }
    if (row >= settings::actionCount) return std::nullopt;
    return std::string{settings::actionName(static_cast<settings::Action>(row))} + "=";
}

base::Result<void> checkRpcInput(ui::ActionId action) {
    const ui::ActionId local = ui::localIndex(action);
    if (isShortcutCapture(local)) return {};
    if (local >= firstCredentialInput && local <= lastCredentialInput)
        return fail(Error::NativeCredentialInputRequired);
    if (!inputField(action).empty()) return fail(Error::InputRequiredUseTerminalSetField);
    return {};
}

std::uint64_t rpcControlContext(const App& app, ui::ActionId action) {
    if (const std::optional<std::uint64_t> row = securityRowContext(app, action)) return *row;
    const std::optional<ui::PaneId> id = ui::draw::actionPane(app.ui, action);
    const workspace::Pane* pane = id ? contextPane(app, *id) : nullptr;
    if (!pane) return 0;

    const ui::ActionId local = ui::localIndex(action);
    const crypto::crypto::Controller& c = app.crypto;
    DigestStream stream;
    stream.text(pane->symbol, maxSecurityKeyBytes);
    switch (pane->kind) {
    case PaneKind::settings:
        if (local == layoutThemeSwitch) {
            const workspace::Workspace& ws = *pane_actions::current(app);
            stream.text(ws.name(), maxLayoutNameBytes);
            stream.byte(ws.theme() ? 1 + static_cast<std::uint8_t>(*ws.theme()) : 0);
        }
        stream.u64(c.revision);
        break;
    case PaneKind::portfolio:
        stream.u64(c.revision);
        break;
    case PaneKind::volatility: {
        const crypto::market_views::VolatilitySettings settings =
            crypto::market_views::volatilitySettings(app, *pane);
        stream.u64(c.revision);
        stream.byte(settings.puts ? 1 : 0);
        stream.byte(static_cast<std::uint8_t>(settings.basis));
        stream.u64(settings.expiryOffset);
        stream.u32(settings.skewExpiry);
        break;
    }
    case PaneKind::book:
    case PaneKind::tape:
        stream.byte(networkByte(app));
        break;
    case PaneKind::heatmap:
    case PaneKind::radar:
    case PaneKind::funding:
        stream.byte(networkByte(app));
        stream.u64(liveRowContext(app, *pane, local));
        break;
    default:
        break;
    }
    // A cancel row acts on the order its button showed: a new order under the row is a new control.
    if (local >= cancelRowFirst && local < cancelRowFirst + cancelRows) {
        if (const auto target =
                crypto::crypto::cancelTarget(c, pane->id, static_cast<std::uint64_t>(local - cancelRowFirst)))
            stream.text(*target, maxCancelTargetBytes);
    }
    return stream.digest(static_cast<std::uint64_t>(pane->kind));
}

base::Result<void> checkRpcControlToken(const json::Value& arguments, std::uint64_t current) {
    const json::Value* given = arguments.find("expected_control_token");
    if (!given) return fail(Error::ControlTokenRequired);
    const std::string* text = given->asString();
    if (!text) return fail(Error::ExpectedString);
    const std::optional<std::uint64_t> token = decimalText(*text);
    if (!token || *token == 0) return fail(Error::InvalidControlToken);
    if (*token != current) return fail(Error::StaleControlToken);
    return {};
}

base::Result<const char*> rpcAction(App& app, const json::Value& arguments) {
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    const auto action =
        static_cast<ui::ActionId>(TRY(wholeNumber(arguments, "action", low, high, Error::InvalidAction)));

    kesto_flush();
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const std::optional<ui::FrameControl> control = visibleControl(app, action, surfaces);
    if (!control) return fail(Error::ControlNotVisible);
    const bool hasMenu = kesto_control_menu_json(control->surface, action) != nullptr;
    const std::uint64_t token = kesto_control_token(control->surface, action, rpcControlContext(app, action));
    TRY(checkRpcControlToken(arguments, token));

    // The dispatchers clear the notice before they run a press, so its error flag tells of this press alone.
    if (arguments.find("menu_index")) {
        const double index = TRY(wholeNumber(arguments, "menu_index", 0, high, Error::InvalidMenuIndex));
        if (index == chartCustomizeItem) return fail(Error::InputRequiredUseChartStudiesField);
        if (index == renameTabItem) return fail(Error::InputRequiredUsePaneTitleField);
        const std::optional<ui::FrameControl> target = visibleControl(app, action, surfaces);
        if (!target) return fail(Error::MenuItemNotVisible);
        app.status.clear();
        if (kesto_control_menu_invoke(target->surface, action, static_cast<std::int32_t>(index)) == 0)
            return fail(Error::MenuItemNotVisible);
    } else {
        const ui::ActionId local = ui::localIndex(action);
        if (hasMenu && std::ranges::find(menuOnlyButtons, local) != menuOnlyButtons.end())
            return fail(Error::MenuSelectionRequired);
        TRY(checkRpcInput(action));
        app.status.clear();
        qiv_action(action);
    }

    if (app.status.isError) {
        pane_actions::bindFocused(app);
        return rpcError(app.rpc, app.status.text);
    }
    return stateReply(app);
}

} // namespace app::rpc
