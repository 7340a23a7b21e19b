#include "app/commands/commands.hpp"

#include "app/charts/chart_pane.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/security_lookup.hpp"
#include "app/commands/table.hpp"
#include "app/crypto/panes/actions.hpp"
#include "app/crypto/panes/panes_draw.hpp"
#include "app/disclosures/panes.hpp"
#include "app/disclosures/store.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/text_input.hpp"
#include "app/markets/monitor_panes.hpp"
#include "app/markets/quote_feed.hpp"
#include "app/shell/app.hpp"
#include "app/shell/persistence.hpp"
#include "app/window/popouts.hpp"
#include "base/ascii.hpp"
#include "boundary/action_offsets.hpp"
#include "boundary/kesto.h"
#include "ui/draw.hpp"

#include <array>
#include <charconv>

namespace app::commands {
namespace {

using base::Error;
using base::fail;
using base::ascii::equalsIgnoringCase;
using command::Function;
using pane_actions::BoundPanel;

// ---- Words read before parsing ---------------------------------------------------------------

enum class CryptoWord : std::uint8_t { buy, sell, mode, demo, view, crypto, options, wallets };

struct CryptoWordRow {
    std::string_view word;
    CryptoWord kind;
    CryptoView view = CryptoView::summary;
};
constexpr std::array<CryptoWordRow, 19> cryptoWords = {{
    {"BUY", CryptoWord::buy},
    {"TRADE", CryptoWord::buy},
    {"SELL", CryptoWord::sell},
    {"MODE", CryptoWord::mode},
    {"DEMO", CryptoWord::demo},
    {"PORT", CryptoWord::view, CryptoView::summary},
    {"PORTFOLIO", CryptoWord::view, CryptoView::summary},
    {"ACCT", CryptoWord::view, CryptoView::summary},
    {"ACCOUNTS", CryptoWord::view, CryptoView::summary},
    {"POS", CryptoWord::view, CryptoView::positions},
    {"POSITIONS", CryptoWord::view, CryptoView::positions},
    {"ORD", CryptoWord::view, CryptoView::orders},
    {"ORDERS", CryptoWord::view, CryptoView::orders},
    {"ACT", CryptoWord::view, CryptoView::activity},
    {"ACTV", CryptoWord::view, CryptoView::activity},
    {"ACTIVITY", CryptoWord::view, CryptoView::activity},
    {"CRYPTO", CryptoWord::crypto},
    {"OPTIONS", CryptoWord::options},
    {"WALLETS", CryptoWord::wallets},
}};

const CryptoWordRow* cryptoWord(std::string_view word) {
    for (const CryptoWordRow& row : cryptoWords)
        if (equalsIgnoringCase(word, row.word)) return &row;
    return nullptr;
}

constexpr std::string_view walletsQuery = "wallets";

// Closes the settings window in place of the focused pane; the pane that had the focus keeps it.
base::Result<void> closeSettingsWindow(App& app) {
    text_input::commitInputs(app);
    kesto_popout_close(ui::surface::settingsWindow);
    pane_actions::syncFocused(app);
    app.settingsWindow.open = false;
    app.settingsWindow.focused = false;
    // A frame without rows retires the window's security rows.
    ui::draw::beginSurface(app.ui, ui::surface::settingsWindow);
    ui::draw::endSurface(app.ui);
    pane_actions::bindFocused(app);
    return {};
}

// The settings window shows its pane; opening the settings panel opens the window.
base::Result<void> showSettingsWindow(App& app) { return pane_actions::openPanel(app, BoundPanel::settings); }

// The pane whose query chooses the settings section: the window's while it is open.
base::Result<void> setSettingsQuery(App& app, std::string_view query) {
    workspace::Pane* pane =
        app.settingsWindow.open ? &app.panes.settingsPane : pane_actions::focusedPane(app);
    if (!pane) return fail(Error::NoFocusedPane);
    return pane->setQuery(query);
}

base::Result<void> openCryptoPane(App& app, CryptoView view) {
    TRY(pane_actions::openPanel(app, BoundPanel::portfolio));
    app.commands.cryptoView = view;
    return {};
}

base::Result<void> walletsSettings(App& app) {
    TRY(showSettingsWindow(app));
    return setSettingsQuery(app, walletsQuery);
}

base::Result<void> viewWord(App& app, const CryptoWordRow& row, command::Taken words) {
    const command::Taken second = command::take(words.rest);
    if (equalsIgnoringCase(second.first, "SETUP")) return walletsSettings(app);
    if (equalsIgnoringCase(second.first, "CONNECT"))
        return crypto::crypto::runCryptoOperation(app, action_range::id(action_range::CryptoPane::connect));
    if (equalsIgnoringCase(second.first, "REFRESH") || equalsIgnoringCase(second.first, "SYNC"))
        return crypto::crypto::runCryptoOperation(app,
                                                  action_range::id(action_range::CryptoPane::refreshAccount));
    if (row.view == CryptoView::orders && equalsIgnoringCase(second.first, "CANCEL")) {
        const std::string_view id = command::take(second.rest).first;
        if (id.empty()) return fail(Error::OrderIdRequired);
        std::uint64_t order = 0;
        const auto [end, parsed] = std::from_chars(id.data(), id.data() + id.size(), order);
        if (parsed != std::errc{} || end != id.data() + id.size()) return fail(Error::InvalidOrderId);
        TRY(crypto::crypto::reviewCancel(app, order));
        return openCryptoPane(app, CryptoView::summary);
    }
    return openCryptoPane(app, row.view);
}

base::Result<void> modeWord(App& app, command::Taken words) {
    const std::string_view network = command::take(words.rest).first;
    if (network.empty()) return fail(Error::NetworkRequired);
    const bool live = equalsIgnoringCase(network, "LIVE");
    const bool testnet = equalsIgnoringCase(network, "TESTNET") || equalsIgnoringCase(network, "PAPER") ||
                         equalsIgnoringCase(network, "DEMO");
    if (!live && !testnet) return fail(Error::InvalidNetwork);
    TRY(crypto::crypto::handleAction(app,
                                     live ? action_range::id(action_range::CryptoPane::live)
                                          : action_range::id(action_range::CryptoPane::testnet),
                                     false));
    return pane_actions::activateFocusedCrypto(app);
}

// BUY or SELL [market [size]]: the crypto ticket of that market on that side.
base::Result<void> tradeWord(App& app, bool sell, command::Taken words) {
    TRY(openCryptoPane(app, CryptoView::summary));
    const command::Taken market = command::take(words.rest);
    if (!market.first.empty()) TRY(cryptoSelect(app, market.first));
    TRY(crypto::crypto::handleAction(app,
                                     sell ? action_range::id(action_range::CryptoPane::sell)
                                          : action_range::id(action_range::CryptoPane::buy),
                                     false));
    const std::string_view size = command::take(market.rest).first;
    if (!size.empty()) TRY(crypto::crypto::field(app, "crypto.size", size));
    return {};
}

base::Result<void> runCryptoWord(App& app, const CryptoWordRow& row, command::Taken words) {
    switch (row.kind) {
    case CryptoWord::buy:
    case CryptoWord::sell:
        return tradeWord(app, row.kind == CryptoWord::sell, words);
    case CryptoWord::mode:
        return modeWord(app, words);
    case CryptoWord::demo:
        return fail(Error::UseModeTestnet);
    case CryptoWord::view:
        return viewWord(app, row, words);
    case CryptoWord::crypto:
        TRY(openCryptoPane(app, CryptoView::summary));
        if (const std::string_view second = command::take(words.rest).first;
            equalsIgnoringCase(second, "MARKETS")) {
            app.commands.cryptoView = CryptoView::markets;
            app.cryptoUi.optionsOnly = false;
        } else if (!second.empty()) {
            return cryptoSelect(app, second);
        }
        return {};
    case CryptoWord::options:
        return openOptions(app);
    case CryptoWord::wallets:
        return walletsSettings(app);
    }
    return {};
}

// ---- Parsed commands -----------------------------------------------------------------------

// These act only through the crypto words.
bool cryptoOnly(Function function) {
    switch (function) {
    case Function::portfolio:
    case Function::accounts:
    case Function::positions:
    case Function::orders:
    case Function::activity:
    case Function::buy:
    case Function::sell:
    case Function::trade:
    case Function::demo:
    case Function::mode:
        return true;
    default:
        return false;
    }
}

// A tab or divider drag of the workspace ends.
bool cancelWorkspaceDrag(App& app) {
    workspace::workspace_controller::Controller& controller = app.panes.controller;
    if (!controller.gestureInProgress()) return false;
    controller.cancel();
    kesto_set_cursor(ui::surface::workspace, 0);
    kesto_redraw();
    return true;
}

base::Result<void> runParsed(App& app, std::string_view text, std::string_view normalised) {
    app.ui.scrollbars.endDrag();
    text_input::commitInputs(app);
    pane_actions::syncFocused(app);
    pane_actions::bindFocused(app);
    // A command may have tracked a politician or changed the store: the next frame polls at once.
    app.notifications.lastPoll = 0;

    const command::ParsedCommand parsed = TRY(command::parseAndRegister(app.registry, normalised));
    if (cryptoOnly(parsed.function)) return fail(Error::UseCryptoPortWalletsOrModeTestnet);
    if (parsed.function == Function::escape && cancelWorkspaceDrag(app)) return {};
    TRY(security_lookup::ensureSlots(app));
    if (const std::optional<BoundPanel> panel = table::panelFirst(parsed))
        TRY(pane_actions::openPanel(app, *panel));
    app.status.clear();
    if (parsed.security && table::selectsSecurity(parsed.function))
        history_requests::select(app, *parsed.security);
    TRY(table::apply(app, parsed));
    // Starting a disclosure refresh answers for itself and is not recorded.
    if (parsed.function == Function::congress && base::ascii::startsWithIgnoringCase(parsed.args, "refresh"))
        return {};

    pane_actions::syncFocused(app);
    history_requests::pumpHistory(app);
    if (app.panes.bound.panel == BoundPanel::congress) {
        if (const std::string& failure = congress_ui::live(app).failure; !failure.empty()) {
            app.status.set(failure, true);
            return fail(Error::CongressUnavailable);
        }
    }
    persistence::savePreferences(app);
    popouts::reconcilePopouts(app);
    kesto_history_record(std::string{text}.c_str());
    kesto_redraw();
    return {};
}

} // namespace

base::Result<void> openOptions(App& app) {
    TRY(crypto::crypto::setVenue(app.crypto, trading::order_journal::Venue::derive));
    TRY(openCryptoPane(app, CryptoView::markets));
    app.cryptoUi.optionsOnly = true;
    app.panes.bound.listOffset = 0;
    return {};
}

base::Result<void> execute(App& app, std::string_view text) {
    // Every word is read from the normalised text, so "CLOSE <GO>" is the word CLOSE.
    const std::string normalised = TRY(command::normalize(text));
    const std::string_view line = command::trim(normalised);

    if (app.settingsWindow.open && equalsIgnoringCase(line, "close")) return closeSettingsWindow(app);

    if (equalsIgnoringCase(line, "esc")) {
        if (const base::Result<bool> dropped = crypto::crypto::escapeReview(app.crypto);
            !dropped || *dropped) {
            if (!dropped) return fail(dropped.error());
            kesto_redraw();
            return {};
        }
    }

    const command::Taken words = command::take(line);
    if (const CryptoWordRow* row = cryptoWord(words.first)) {
        // As for a parsed command, the notice of an earlier command goes before this one acts.
        app.status.clear();
        TRY(runCryptoWord(app, *row, words));
        pane_actions::syncFocused(app);
        persistence::savePreferences(app);
        return {};
    }
    return runParsed(app, text, normalised);
}

namespace {

// Indexed by command::Panel.
constexpr std::array<workspace::PaneKind, command::panelRows.size()> panelKinds = {{
    workspace::PaneKind::chart,       workspace::PaneKind::watchlist, workspace::PaneKind::news,
    workspace::PaneKind::book,        workspace::PaneKind::options,   workspace::PaneKind::portfolio,
    workspace::PaneKind::markets,     workspace::PaneKind::curve,     workspace::PaneKind::congress,
    workspace::PaneKind::politicians, workspace::PaneKind::alerts,    workspace::PaneKind::search,
    workspace::PaneKind::settings,    workspace::PaneKind::help,      workspace::PaneKind::tape,
    workspace::PaneKind::heatmap,     workspace::PaneKind::radar,     workspace::PaneKind::funding,
    workspace::PaneKind::volatility,
}};

// The security a panel's subject names, read as the panel's own command so that a security
// the panel serves without a venue contract passes: "SPX" for the yield curve is "SPX GC".
base::Result<std::size_t> subjectSecurity(App& app, const command::PanelRow& row, std::string_view text) {
    const std::string normalised =
        TRY(command::normalize(std::string{text} + " " + std::string{row.command}));
    const command::ParsedCommand parsed = TRY(command::parseAndRegister(app.registry, normalised));
    if (!parsed.security || parsed.function != row.function || !parsed.args.empty())
        return fail(Error::UnknownSecurity);
    TRY(security_lookup::ensureSlots(app));
    return *parsed.security;
}

} // namespace

base::Result<void> addPanelFor(App& app, std::string_view kindWord, std::string_view subject,
                               std::optional<std::size_t> security, workspace::DockZone zone) {
    const std::optional<command::Panel> panel = command::panelOf(kindWord);
    if (!panel) return fail(Error::UnknownPanel);
    if (*panel == command::Panel::settings) return showSettingsWindow(app);
    const command::PanelRow& row = command::panelRows[static_cast<std::size_t>(*panel)];
    workspace::PaneKind kind = panelKinds[static_cast<std::size_t>(*panel)];
    const std::string_view words = command::trim(subject);
    std::string_view query;
    if (!words.empty()) {
        switch (row.subject) {
        case command::PanelSubject::security:
            security = TRY(subjectSecurity(app, row, words));
            if (*panel == command::Panel::congress) kind = workspace::PaneKind::ticker;
            break;
        case command::PanelSubject::query:
            if (words.size() > workspace::maxQueryBytes) return fail(Error::InvalidQuery);
            query = words;
            break;
        case command::PanelSubject::politician:
            // A politician's profile is the disclosure panes' to open.
            break;
        }
    }
    const std::size_t shown = security.value_or(app.view.selected);
    const std::string symbol =
        workspace::kindInfo(kind).showsSecurity ? std::string{app.registry.record(shown).key} : std::string{};
    const workspace::PaneId id = TRY(pane_actions::addDockedPane(app, kind, symbol, zone));
    if (!query.empty()) TRY(pane_actions::current(app)->pane(id)->setQuery(query));
    // A new portfolio pane starts on the account summary, whatever list another pane showed last.
    if (kind == workspace::PaneKind::portfolio) {
        app.commands.cryptoView = CryptoView::summary;
        app.cryptoUi.optionsOnly = false;
    }
    return {};
}

std::optional<std::size_t> focusedSecurity(App& app) {
    const workspace::Pane* pane = pane_actions::focusedPane(app);
    if (!pane || pane->symbol.empty()) return std::nullopt;
    return app.registry.find(pane->symbol);
}

namespace {

// Daily bars for every watched security that the stream does not price.
void refreshUnstreamed(App& app) {
    if (app.session.offline) return;
    for (const std::uint64_t security : app.watchlist.items()) {
        const market::security_slots::SecuritySlot* slot = app.securitySlots.at(security);
        if (slot && slot->streamed) continue;
        history_requests::watchRequest(app, security);
    }
    history_requests::pumpHistory(app);
}

} // namespace

base::Result<void> refreshCurrent(App& app) {
    const pane_actions::Bound& bound = app.panes.bound;
    switch (bound.panel) {
    case BoundPanel::book:
    case BoundPanel::tape:
    case BoundPanel::heatmap:
    case BoundPanel::radar:
    case BoundPanel::funding:
        quote_feed::syncStreams(app);
        return {};
    case BoundPanel::portfolio:
        return crypto::crypto::runCryptoOperation(app,
                                                  action_range::id(action_range::CryptoPane::refreshAccount));
    case BoundPanel::settings: {
        const workspace::Pane* pane = bound.pane ? pane_actions::paneForId(app, *bound.pane) : nullptr;
        if (bound.pane == workspace::settingsPaneId && pane && pane->query == walletsQuery)
            return crypto::crypto::runCryptoOperation(
                app, action_range::id(action_range::CryptoPane::refreshAccount));
        break;
    }
    case BoundPanel::markets:
    case BoundPanel::volatility:
        // A venue that cannot be asked now is news for the status line, not a failed refresh.
        if (const base::Result<void> asked = crypto::crypto::runCryptoOperation(
                app, action_range::id(action_range::CryptoPane::refreshMarkets));
            !asked)
            app.status.show(asked.error());
        return {};
    case BoundPanel::search:
        app.panes.bound.listOffset = 0;
        return {};
    default:
        break;
    }
    if (market::market_panels::State* monitor = monitor_panes::currentMonitor(app)) {
        TRY(monitor->refresh(app.clock.unixSeconds()));
        monitor_panes::pumpMonitors(app);
        return {};
    }
    if (bound.panel == BoundPanel::congress) return congress_view::startDisclosures(app, {});
    if (bound.panel == BoundPanel::chart && bound.pane) return chart_pane::requestHistory(app, *bound.pane);
    if (bound.panel == BoundPanel::watchlist || bound.panel == BoundPanel::chart)
        return chart_pane::requestSelected(app);
    refreshUnstreamed(app);
    return {};
}

void setTheme(App& app, settings::ThemeMode mode) {
    const bool dark = mode == settings::ThemeMode::dark;
    app.prefs.appearance.mode = mode;
    kesto_set_theme(dark ? 1 : 0);
    app.ui.palette = dark ? ui::theme::darkPalette : ui::theme::lightPalette;
}

void syncTheme(App& app) {
    app.ui.palette = kesto_get_theme() != 0 ? ui::theme::darkPalette : ui::theme::lightPalette;
}

base::Result<void> setDensity(App& app, settings::Density density) {
    settings::Prefs prefs = app.prefs;
    prefs.appearance.density = density;
    TRY(prefs.validate());
    app.prefs = prefs;
    return persistence::applyUserPreferences(app);
}

AppearanceWord themeAppearanceCommand(App& app, std::string_view args) {
    const std::string_view word = command::trim(args);
    settings::Prefs prefs = app.prefs;
    settings::Appearance& appearance = prefs.appearance;
    if (equalsIgnoringCase(word, "compact"))
        appearance.density = settings::Density::compact;
    else if (equalsIgnoringCase(word, "regular"))
        appearance.density = settings::Density::regular;
    else if (equalsIgnoringCase(word, "comfortable"))
        appearance.density = settings::Density::comfortable;
    else if (equalsIgnoringCase(word, "mono"))
        appearance.ui_font = settings::UiFont::monospace;
    else if (equalsIgnoringCase(word, "sf") || equalsIgnoringCase(word, "sans"))
        appearance.ui_font = settings::UiFont::system;
    else
        return {{}, false};
    if (base::Result<void> valid = prefs.validate(); !valid) return {std::move(valid), true};
    app.prefs = prefs;
    return {{}, true};
}

} // namespace app::commands
