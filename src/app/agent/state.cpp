#include "app/agent/state.hpp"

#include "app/agent/controls.hpp"
#include "app/agent/crypto_operations.hpp"
#include "app/agent/live.hpp"
#include "app/agent/market_feed.hpp"
#include "app/agent/pane_data.hpp"
#include "app/agent/reads.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/charts/chart_pane.hpp"
#include "app/charts/flow_cursor.hpp"
#include "app/charts/history_requests.hpp"
#include "app/commands/commands.hpp"
#include "app/disclosures/markers.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/input/pointer.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"
#include "chart/chart_document.hpp"
#include "chart/chart_studies.hpp"
#include "congress/congress.hpp"
#include "settings/shortcut_catalogue.hpp"
#include "settings/user_settings.hpp"
#include "ui/draw.hpp"
#include "ui/toasts.hpp"
#include "workspace/layout_store.hpp"

#include "base/utf8.hpp"
#include "json/record.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace app::rpc {
namespace {

using Panel = pane_actions::BoundPanel;

constexpr std::array<std::string_view, pane_actions::boundPanelCount> panelNames = {
    "chart", "markets", "search", "settings", "help",    "portfolio", "congress", "watchlist",  "news",
    "book",  "options", "curve",  "tape",     "heatmap", "radar",     "funding",  "volatility",
};

// The sidebar's rename texts are reported cut to this many bytes.
constexpr std::size_t maxRenameBytes = 96;

// One visible native control, with what the native layer says of it now.
struct ControlEntry {
    ui::FrameControl control;
    // The menu in reply notation, held by app.agentMenus; null without one.
    const std::string* menu = nullptr;
    std::uint64_t token = 0;
};

std::vector<ControlEntry> visibleControls(App& app, const render::SurfaceLayout& surfaces) {
    std::vector<ControlEntry> entries;
    entries.reserve(app.ui.controls.size());
    app.agentMenus.beginRead();
    for (const ui::FrameControl& control : app.ui.controls) {
        if (!popouts::controlVisible(app, control, surfaces)) continue;
        ControlEntry& entry = entries.emplace_back(ControlEntry{.control = control});
        // The menu text lives until the next native call, so it is read at once.
        if (const char* menu = kesto_control_menu_json(control.surface, control.action))
            entry.menu = app.agentMenus.written(menu);
        entry.token =
            kesto_control_token(control.surface, control.action, rpcControlContext(app, control.action));
    }
    return entries;
}

void writeScrollbars(ReplyWriter& out, const std::vector<ui::ScrollbarRegion>& regions) {
    out.beginArray();
    for (const ui::ScrollbarRegion& region : regions) {
        out.beginObject();
        out.key("key");
        out.beginObject();
        out.key("surface");
        out.integer(region.surface);
        out.key("owner");
        out.unsignedInteger(region.owner);
        out.key("kind");
        out.text(ui::scrollbarKindName(region.kind));
        out.key("context");
        out.unsignedInteger(region.context);
        out.endObject();
        out.key("axis");
        out.text(region.axis == ui::Axis::vertical ? "vertical" : "horizontal");
        out.key("track");
        out.rect(region.track);
        out.key("offset");
        out.number(region.offset);
        out.key("maximum");
        out.number(region.maximum);
        out.key("thumb");
        out.number(region.thumb);
        out.key("seen");
        out.boolean(region.seen);
        out.endObject();
    }
    out.endArray();
}

void writePreferences(ReplyWriter& out, const settings::Prefs& prefs) {
    // Appearance and panel defaults as the settings file writes them.
    std::optional<json::Value> document;
    if (const base::Result<std::string> text = settings::user_settings::write(prefs)) {
        if (base::Result<json::Value> parsed = json::parse(*text)) document = std::move(*parsed);
    }
    out.beginObject();
    for (const std::string_view group : {"appearance", "panels"}) {
        out.key(group);
        const json::Value* value = document ? document->find(group) : nullptr;
        if (value) {
            out.value(*value);
        } else {
            out.null();
        }
    }
    out.key("hotkeys");
    out.beginArray();
    for (const settings::Binding& binding : prefs.bindings) {
        if (!binding.bound) {
            out.null();
            continue;
        }
        out.beginObject();
        out.key("key");
        out.unsignedInteger(binding.chord.key);
        out.key("modifiers");
        out.unsignedInteger(binding.chord.modifiers);
        out.endObject();
    }
    out.endArray();
    out.endObject();
}

void writeShortcutActions(ReplyWriter& out) {
    // The catalogue is constant, so it is written once.
    static const std::string written = ReplyWriter::fragment([](ReplyWriter& list) {
        list.beginArray();
        for (const settings::ShortcutRow& row : settings::shortcutCatalogue) {
            list.beginObject();
            list.key("action");
            list.text(settings::actionName(row.action));
            list.key("label");
            list.text(row.label);
            list.key("category");
            list.text(row.group);
            list.key("command");
            list.text(row.command);
            list.key("default_chord");
            list.text(row.defaultChord.format().value_or(""));
            list.endObject();
        }
        list.endArray();
    });
    out.raw(written);
}

void writePaneData(ReplyWriter& out, const PaneDataInfo& info) {
    out.key("source");
    out.text(info.source);
    out.key("loading");
    out.boolean(info.loading);
    out.key("fetch_failed");
    out.boolean(info.fetchFailed);
    out.key("fetch_error");
    out.optional(info.fetchError,
                 [&](FetchError error) { out.text(fetchErrorNames[static_cast<std::size_t>(error)]); });
    out.key("data_error");
    out.optional(info.errorText, [&](const std::string& text) { out.text(text); });
    out.key("simulated");
    out.boolean(info.simulated);
}

void writeFrameTiming(ReplyWriter& out, const App& app) {
    const FrameTiming& timing = app.frameTiming;
    out.beginObject();
    out.key("visible");
    out.boolean(app.frameTiming.enabled);
    out.key("last_ms");
    out.number(timing.lastDraw);
    out.key("max_ms");
    out.number(timing.maxDraw);
    out.key("ui_ms");
    out.number(timing.averageDraw);
    out.key("frame_ms");
    if (timing.sample) {
        out.number(timing.averageInterval);
    } else {
        out.null();
    }
    out.key("fps");
    if (timing.sample) {
        out.number(timing.framesPerSecond());
    } else {
        out.null();
    }
    out.key("samples");
    out.unsignedInteger(timing.reports);
    out.key("scope");
    out.text("visible_window_ui_repaint");
    out.key("cadence");
    out.text("native_repaint_callback");
    out.key("gpu_timing");
    out.boolean(false);
    out.key("presentation_timing");
    out.boolean(false);
    out.endObject();
}

void writeSidebar(ReplyWriter& out, const App& app) {
    const workspace::sidebar_ui::State& sidebar = app.sidebar;
    const double s = app.ui.verticalScale;
    out.beginObject();
    out.key("visible");
    out.boolean(app.view.sidebarVisible);
    out.key("side");
    out.text(app.view.sidebarRight ? "right" : "left");
    out.key("scroll");
    out.beginObject();
    out.key("offset");
    out.number(sidebar.offset * s);
    out.key("max_offset");
    out.number(s * std::max(0.0, sidebar.content - sidebar.visible));
    out.key("content_height");
    out.number(sidebar.content * s);
    out.key("viewport_height");
    out.number(sidebar.visible * s);
    out.key("units");
    out.text("points");
    out.endObject();
    out.key("rename");
    const workspace::layout_ui::RenameState& rename = app.layouts.sidebarRename;
    if (rename.active()) {
        out.beginObject();
        out.key("original");
        out.text(base::utf8::cut(rename.layout, maxRenameBytes));
        out.key("draft");
        out.text(base::utf8::cut(rename.typed, maxRenameBytes));
        out.key("invalid");
        out.boolean(!workspace::layout_store::validateName(rename.typed));
        out.endObject();
    } else {
        out.null();
    }
    out.endObject();
}

void writeControls(ReplyWriter& out, const App& app, const std::vector<ControlEntry>& entries) {
    out.beginArray();
    for (const ControlEntry& entry : entries) {
        const ui::FrameControl& control = entry.control;
        out.beginObject();
        out.key("menu");
        if (entry.menu) {
            out.raw(*entry.menu);
        } else {
            out.null();
        }
        out.key("token");
        out.decimal(entry.token);
        out.key("pane_id");
        out.optional(ui::draw::actionPane(app.ui, control.action),
                     [&](ui::PaneId pane) { out.unsignedInteger(pane); });
        out.key("surface");
        out.integer(control.surface);
        out.key("action");
        out.integer(control.action);
        out.key("x");
        out.number(control.rect.x);
        out.key("y");
        out.number(control.rect.y);
        out.key("width");
        out.number(control.rect.w);
        out.key("height");
        out.number(control.rect.h);
        out.key("label");
        out.text(control.label());
        out.key("selected");
        out.boolean((control.style & ui::style::selected) != 0);
        out.key("input_field");
        const std::string_view field = inputField(control.action);
        if (field.empty()) {
            out.null();
        } else {
            out.text(field);
        }
        out.key("input_value_prefix");
        out.optional(shortcutPrefix(app, control.action),
                     [&](const std::string& prefix) { out.text(prefix); });
        out.endObject();
    }
    out.endArray();
}

// The draft holds something other than blanks and line ends.
bool activeDraft(const command::Draft& draft) {
    if (draft.status() != command::DraftStatus::valid) return true;
    return draft.text().find_first_not_of(" \t\r\n") != std::string_view::npos;
}

// JSON written by a model's own writer, read back so that the reply writes it in its own notation.
template <typename Write>
json::Value written(Write&& write) {
    json::Writer writer;
    std::forward<Write>(write)(writer);
    base::Result<json::Value> parsed = json::parse(writer.text());
    return parsed ? std::move(*parsed) : json::Value{};
}

std::string_view partyName(chart::chart_markers::Party party) {
    constexpr std::array<std::string_view, 4> names{"democrat", "republican", "independent", "unknown"};
    return names[static_cast<std::size_t>(party)];
}

void writeMarker(ReplyWriter& out, const chart::chart_markers::TradeMarker& marker) {
    const auto line = [&](std::string_view key, std::string_view value) {
        out.key(key);
        out.text(value);
    };
    out.beginObject();
    out.key("ts");
    out.integer(marker.traded);
    out.key("filed_ts");
    out.integer(marker.filed);
    line("politician", marker.politician);
    line("party", partyName(marker.party));
    line("chamber", marker.chamber);
    line("state", marker.state);
    line("owner", marker.owner);
    line("ticker", marker.ticker);
    line("side", congress::txTypeTag(static_cast<congress::TxType>(marker.side)));
    out.key("amount_min");
    out.optionalUnsigned(marker.amountMin);
    out.key("amount_max");
    out.optionalUnsigned(marker.amountMax);
    out.key("url");
    if (marker.link.empty()) {
        out.null();
    } else {
        out.text(marker.link);
    }
    out.endObject();
}

// The chart's disclosure markers as the binder last copied them, and the one the pointer was
// over in the last paint.
void writeCongressMarkers(ReplyWriter& out, const chart::chart::State& chart) {
    out.beginObject();
    out.key("visible");
    out.boolean(chart.showCongress);
    out.key("count");
    out.unsignedInteger(chart.congressMarkers.markers.size());
    out.key("hovered");
    if (const chart::chart_markers::TradeMarker* hovered = congress_markers::hovered(chart)) {
        writeMarker(out, *hovered);
    } else {
        out.null();
    }
    out.endObject();
}

void writeChart(ReplyWriter& out, App& app) {
    // A pane that is not a chart reports the settings a new chart starts with.
    static const chart::chart::State fresh;
    const chart_pane::PaneChart* bound = boundChart(app);
    const chart::chart::State& chart = bound ? bound->state : fresh;
    const json::Value document = written([&](json::Writer& writer) {
        writer.beginObject();
        chart::chart_document::writeMembers(writer, chart);
        writer.endObject();
    });
    const json::Value indicators = document.find("indicators") ? *document.find("indicators") : json::Value{};
    const auto flag = [&](std::string_view key, bool value) {
        out.key(key);
        out.boolean(value);
    };
    out.beginObject();
    out.key("type");
    out.text(json::tagName(chart.chartType));
    out.key("indicators");
    out.value(indicators);
    out.key("studies");
    out.value(
        written([&](json::Writer& writer) { chart::chart_studies::writeList(writer, chart.studyList()); }));
    out.key("congress_markers");
    writeCongressMarkers(out, chart);
    flag("log", chart.logScale);
    flag("volume", chart.showVolume);
    flag("heatmap", chart.showHeatmap);
    flag("volume_profile", chart.showProfile);
    flag("cumulative_delta", chart.showDelta);
    flag("footprint", chart.showFootprint);
    flag("magnet", chart.magnet);
    out.key("tool");
    out.text(json::tagName(chart.pendingTool));
    out.key("total");
    out.unsignedInteger(history_requests::barsFor(app, app.view.selected).size());
    out.key("first");
    out.number(chart.first);
    out.key("count");
    out.number(chart.visible);
    // What a restart must bring back beside the flags above: the comparison as given (null for
    // none) and the placed drawings as the workspace document stores them.
    out.key("comparison");
    if (bound && !bound->comparison.empty()) {
        out.text(bound->comparison);
    } else {
        out.null();
    }
    out.key("drawings");
    out.value(document.find("drawings") ? *document.find("drawings") : json::Value{json::Array{}});
    out.endObject();
}

// The native layer's own state: its windows, command input, palette and editor; none when its
// text is not JSON.
std::optional<json::Value> nativeState() {
    const char* text = kesto_ui_state();
    if (!text) return std::nullopt;
    base::Result<json::Value> parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
}

// The toast queue in the agents' form.
json::Value toastList(const App& app) {
    json::Writer writer;
    ui::toasts::writeAgentList(writer, app.toasts.entries());
    base::Result<json::Value> parsed = json::parse(writer.text());
    return parsed ? std::move(*parsed) : json::Value{json::Array{}};
}

std::optional<json::Value> cryptoSnapshot(const App& app) {
    const std::string_view network = live::networkName(app.view.liveNetwork());
    base::Result<json::Value> snapshot = crypto::crypto_rpc::snapshot(app, app.crypto, 0, 0, network);
    if (!snapshot) return std::nullopt;
    return std::move(*snapshot);
}

std::string_view searchQuery(App& app) {
    const std::optional<ui::PaneId> bound = app.panes.bound.pane;
    const workspace::Pane* pane = bound ? pane_actions::paneForId(app, *bound) : nullptr;
    return pane ? std::string_view{pane->query} : std::string_view{};
}

std::string_view keyOf(const App& app, std::uint64_t index) {
    const market::securities::Symbol* record = app.registry.at(index);
    return record ? record->key : std::string_view{};
}

} // namespace

const char* rpcState(App& app) {
    const std::vector<popouts::FloatingWindow> windows = popouts::floatingWindows(app);
    pane_actions::bindFocused(app);
    // Expired toasts are not reported.
    app.toasts.tick(app.toasts.millisecondsOf(app.clock.mediaSeconds()));
    const render::SurfaceLayout surfaces = render::layout(app, app.window.width, app.window.height);
    const std::vector<ControlEntry> controls = visibleControls(app, surfaces);
    const std::optional<json::Value> native = nativeState();
    const std::string hint = commands::hint(app);
    const PaneDataInfo data = panelDataInfo(app);
    const std::uint64_t revision = watchlistRevision(app);
    pointer::pruneScrollbars(app);
    const std::optional<market_feed::FocusedBook> book = market_feed::focusedBook(app);
    std::optional<json::Value> inspection;
    if (book) {
        base::Result<std::optional<json::Value>> snapshot = panes::flow_cursor::snapshot(app, *book->pane);
        if (!snapshot) return rpcError(app.rpc, base::errorName(snapshot.error()));
        inspection = std::move(*snapshot);
    }
    const json::Value toasts = toastList(app);
    const std::optional<json::Value> cryptoState = cryptoSnapshot(app);

    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("venue_feed");
        market_feed::writeVenueFeed(out, app);
        out.key("public_book");
        market_feed::writePublicBook(out, app, book, inspection);
        out.key("scrollbars");
        writeScrollbars(out, app.ui.scrollbars.regions);
        out.key("native_ui");
        out.optional(native, [&](const json::Value& value) { out.value(value); });
        out.key("toasts");
        out.value(toasts);
        out.key("command_draft");
        out.text(app.commands.toolbarDraft.text());
        out.key("command_draft_active");
        out.boolean(activeDraft(app.commands.toolbarDraft));
        out.key("command_hint");
        out.text(hint);
        out.key("theme");
        out.text(app.ui.palette.dark ? "dark" : "light");
        out.key("preferences");
        writePreferences(out, app.prefs);
        out.key("crypto");
        out.optional(cryptoState, [&](const json::Value& value) { out.value(value); });
        out.key("security_search");
        out.beginObject();
        out.member("source", "Hyperliquid contract catalog");
        out.member("query", searchQuery(app));
        out.endObject();
        out.key("shortcut_actions");
        writeShortcutActions(out);
        out.key("panel");
        out.text(panelNames[static_cast<std::size_t>(app.panes.bound.panel)]);
        out.key("symbol");
        out.text(keyOf(app, app.view.selected));
        out.key("interval");
        out.text(market::market_types::label(app.view.interval));
        out.key("range");
        out.text(
            market::market_types::rangePresets[std::min<std::size_t>(app.view.range, rangePresetCount - 1)]
                .label);
        writePaneData(out, data);
        out.key("frame_timing");
        writeFrameTiming(out, app);
        out.key("sidebar");
        writeSidebar(out, app);

        const std::vector<std::uint64_t>& items = app.watchlist.items();
        out.key("watchlist");
        out.beginArray();
        for (std::size_t i = 0; i < std::min<std::size_t>(items.size(), firstPageSize); ++i)
            out.text(keyOf(app, items[i]));
        out.endArray();
        out.key("watchlist_total");
        out.unsignedInteger(items.size());
        out.key("watchlist_next_offset");
        if (items.size() > firstPageSize) {
            out.unsignedInteger(firstPageSize);
        } else {
            out.null();
        }
        out.key("watchlist_revision");
        out.decimal(revision);
        out.key("watchlist_visible");
        out.boolean(app.view.watchlistVisible);
        out.key("chart");
        writeChart(out, app);

        out.key("status");
        out.text(app.status.text);
        out.key("status_error");
        out.boolean(app.status.isError);
        out.key("panels");
        out.beginArray();
        for (const ui::Rect& rect : surfaces) out.rect(rect);
        out.endArray();
        out.key("windows");
        writeWindows(out, windows);
        out.key("controls");
        writeControls(out, app, controls);
    });
}

const char* stateReply(App& app) {
    kesto_flush();
    const char* reply = rpcState(app);
    pane_actions::bindFocused(app);
    return reply;
}

} // namespace app::rpc
