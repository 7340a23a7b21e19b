#include "app/agent/reads.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/live.hpp"
#include "app/agent/market_feed.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/docking/workspace_draw.hpp"
#include "app/shell/app.hpp"
#include "app/shell/render.hpp"
#include "app/window/popouts.hpp"
#include "boundary/kesto.h"

#include "base/hash.hpp"

#include <algorithm>
#include <array>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;
using market::security_slots::SecuritySlot;

// A quote is fresh while its time lies in [now − 15, now + 5] Unix seconds.
constexpr std::int64_t quoteFutureSeconds = 5;
constexpr std::int64_t quoteStaleSeconds = 16;
// The tab strip above a group's pane body, layout units.
constexpr double tabStripHeight = 26;

constexpr std::string_view sourceNames[] = {"hyperliquid", "derive", "sample", "mixed"};

// The byte stream both revisions hash, one security at a time.
class RevisionStream {
public:
    void add(std::uint64_t index, std::string_view key) {
        append(index);
        append(key.size());
        bytes_.append(key);
    }
    std::uint64_t value() const { return base::wyhash(bytes_, 0); }

private:
    void append(std::uint64_t value) {
        for (int shift = 0; shift < 64; shift += 8)
            bytes_.push_back(static_cast<char>((value >> shift) & 0xff));
    }
    std::string bytes_;
};

// Reads "expected_revision" when present and compares it with the current revision.
base::Result<void> checkRevision(const json::Value& arguments, std::uint64_t current, Error stale) {
    if (!arguments.find("expected_revision")) return {};
    const std::string_view text = TRY(jsonString(arguments, "expected_revision"));
    const std::optional<std::uint64_t> expected = decimalText(text);
    if (!expected) return fail(Error::InvalidSnapshotRevision);
    if (*expected != current) return fail(stale);
    return {};
}

void writeNextOffset(ReplyWriter& out, std::uint64_t end, std::uint64_t total) {
    if (end < total) {
        out.unsignedInteger(end);
    } else {
        out.null();
    }
}

void writeQuoteRow(ReplyWriter& out, const App& app, std::size_t index, const SecuritySlot& slot) {
    const market::securities::Symbol& record = app.registry.record(index);
    out.beginObject();
    out.key("contract");
    out.optional(record.contract, [&](std::string_view contract) { out.text(contract); });
    out.key("network");
    out.text(live::networkName(app.view.liveNetwork()));
    out.key("fresh");
    out.boolean(quoteFresh(app, slot));
    out.key("symbol");
    out.text(record.key);
    out.key("price");
    out.number(slot.lastPrice.value_or(slot.streamedPrice.value_or(0)));
    out.key("previous_close");
    out.optional(slot.referencePrice, [&](double price) { out.number(price); });
    out.key("reference_timestamp");
    if (slot.previousDayTime > 0) {
        out.integer(slot.previousDayTime);
    } else {
        out.null();
    }
    out.key("change_period");
    out.text("rolling_24h");
    out.key("source");
    out.text(sourceNames[static_cast<std::size_t>(slotSource(slot))]);
    out.key("timestamp");
    out.integer(slot.lastTime);
    out.key("spark_closes");
    out.beginArray();
    for (std::size_t i = 0; i < std::min(slot.sparklineCount, slot.sparkline.size()); ++i)
        out.number(slot.sparkline[i]);
    out.endArray();
    out.endObject();
}

// Slots and registry agree on indices; a security is looked at only when both know it.
std::size_t knownSecurities(const App& app) {
    return std::min(app.securitySlots.size(), app.registry.count());
}

void writeGroups(ReplyWriter& out, const workspace::Layout& layout, double s) {
    out.beginArray();
    for (const workspace::GroupFrame& group : layout.groups) {
        const ui::Rect frame{group.frame.x, group.frame.y * s, group.frame.w, group.frame.h * s};
        const double inner = std::max(frame.h - 2, 0.0);
        const double strip = std::min(inner, tabStripHeight * s);
        out.beginObject();
        out.key("node");
        out.unsignedInteger(group.node);
        out.key("rect");
        out.rect(frame);
        out.key("content");
        out.rect({frame.x + 1, frame.y + 1 + strip, std::max(frame.w - 2, 0.0), inner - strip});
        out.key("panes");
        out.beginArray();
        for (const ui::PaneId pane : group.panes) out.unsignedInteger(pane);
        out.endArray();
        out.key("active");
        out.unsignedInteger(group.active);
        out.endObject();
    }
    out.endArray();
}

void writeDividers(ReplyWriter& out, const workspace::Layout& layout, double s) {
    out.beginArray();
    for (const workspace::Divider& divider : layout.dividers) {
        const bool column = divider.direction == workspace::Direction::column;
        out.beginObject();
        out.key("node_index");
        out.unsignedInteger(divider.node);
        out.key("direction");
        out.text(column ? "column" : "row");
        out.key("rect");
        out.rect({divider.rect.x, divider.rect.y * s, divider.rect.w, divider.rect.h * s});
        out.key("span");
        out.number(column ? divider.span * s : divider.span);
        out.endObject();
    }
    out.endArray();
}

} // namespace

bool isQuoteMember(const SecuritySlot& slot) { return slot.streamed && slot.live; }

bool quoteFresh(const App& app, const SecuritySlot& slot) {
    if (app.session.offline || !app.indicators.publicStreamActive || !app.indicators.mainStreamOpen)
        return false;
    if (!slot.lastPrice) return false;
    const std::int64_t now = app.clock.unixSeconds();
    const std::int64_t t = slot.lastTime;
    return t <= now + quoteFutureSeconds && now - t < quoteStaleSeconds;
}

market::data_source::Source slotSource(const SecuritySlot& slot) {
    return slot.sourceOverride.value_or(slot.source);
}

std::uint64_t watchlistRevision(const App& app) {
    RevisionStream stream;
    for (const std::uint64_t index : app.watchlist.items()) {
        const market::securities::Symbol* record = app.registry.at(index);
        stream.add(index, record ? record->key : std::string_view{});
    }
    return stream.value();
}

QuoteMembership quoteMembership(const App& app) {
    RevisionStream stream;
    QuoteMembership membership;
    for (std::size_t index = 0; index < knownSecurities(app); ++index) {
        if (!isQuoteMember(*app.securitySlots.at(index))) continue;
        stream.add(index, app.registry.record(index).key);
        ++membership.total;
    }
    membership.revision = stream.value();
    return membership;
}

void writeQuotePage(ReplyWriter& out, const App& app, std::uint64_t start, std::uint64_t end) {
    out.beginArray();
    std::uint64_t position = 0;
    for (std::size_t index = 0; index < knownSecurities(app) && position < end; ++index) {
        const SecuritySlot& slot = *app.securitySlots.at(index);
        if (!isQuoteMember(slot)) continue;
        if (position++ >= start) writeQuoteRow(out, app, index, slot);
    }
    out.endArray();
}

void writeWindows(ReplyWriter& out, const std::vector<popouts::FloatingWindow>& windows) {
    out.beginArray();
    for (const popouts::FloatingWindow& window : windows) {
        out.beginObject();
        out.key("pane_id");
        out.unsignedInteger(window.pane);
        out.key("surface");
        out.integer(window.surface);
        out.key("rect");
        out.rect(window.window);
        out.key("content");
        out.rect(window.content);
        out.endObject();
    }
    out.endArray();
}

// The pointer's gesture on the workspace: the tab being dragged and where it would land, or the
// divider being moved; null when there is none.
void writeGesture(ReplyWriter& out, const workspace::workspace_controller::Controller& controller) {
    using workspace::workspace_controller::DropTarget;
    constexpr std::array<std::string_view, 5> zones{"center", "left", "right", "top", "bottom"};
    if (!controller.dragging() && !controller.resizing()) {
        out.null();
        return;
    }
    out.beginObject();
    out.key("resizing");
    out.boolean(controller.resizing());
    out.key("dragged");
    out.optional(controller.draggedPane(), [&](ui::PaneId pane) { out.unsignedInteger(pane); });
    out.key("drop");
    out.optional(controller.drop(), [&](const DropTarget& drop) {
        out.beginObject();
        out.key("kind");
        out.text(drop.kind == DropTarget::Kind::edge ? "edge" : "group");
        out.key("zone");
        out.text(zones[static_cast<std::size_t>(drop.zone)]);
        out.key("target");
        out.unsignedInteger(drop.target);
        out.endObject();
    });
    out.endObject();
}

base::Result<const char*> rpcWorkspace(App& app, const json::Value&) {
    const std::vector<popouts::FloatingWindow> windows = popouts::floatingWindows(app);
    kesto_flush();
    const workspace::Workspace* ws = pane_actions::current(app);
    if (!ws) return fail(Error::WorkspaceUnavailable);
    const std::string documentText = TRY(ws->toJson());
    const json::Value document = TRY(json::parse(documentText));
    if (!app.layouts.store) return fail(Error::LayoutStoreUnavailable);
    const std::vector<workspace::layout_store::Entry> layouts = TRY(app.layouts.store->list());

    const double s = app.ui.verticalScale;
    const ui::Rect area = render::layout(app, app.window.width, app.window.height)[ui::surface::workspace];
    const workspace::Layout layout = TRY(workspace_draw::workspaceLayout(app, {0, 0, area.w, area.h / s}));
    const QuoteMembership quotes = quoteMembership(app);
    const std::uint64_t shown = std::min(quotes.total, firstPageSize);

    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("venue_feed");
        market_feed::writeVenueFeed(out, app);
        out.key("workspace");
        out.value(document);
        out.key("groups");
        writeGroups(out, layout, s);
        out.key("dividers");
        writeDividers(out, layout, s);
        out.key("layouts");
        out.beginArray();
        for (const workspace::layout_store::Entry& entry : layouts) out.text(entry.name);
        out.endArray();
        out.key("windows");
        writeWindows(out, windows);
        out.key("streams");
        market_feed::writeStreams(out, app);
        out.key("quotes");
        writeQuotePage(out, app, 0, shown);
        out.key("quotes_total");
        out.unsignedInteger(quotes.total);
        out.key("quotes_next_offset");
        writeNextOffset(out, shown, quotes.total);
        out.key("quotes_revision");
        out.decimal(quotes.revision);
        out.key("gesture");
        writeGesture(out, app.panes.controller);
        // The groups above are still on their way to their places, or follow a drag.
        out.key("moving");
        out.boolean(app.dockMotion.animating);
    });
}

base::Result<const char*> rpcWatchlist(App& app, const json::Value& arguments) {
    const std::uint64_t revision = watchlistRevision(app);
    TRY(checkRevision(arguments, revision, Error::StaleWatchlistRevision));
    const std::vector<std::uint64_t>& items = app.watchlist.items();
    const Page page = TRY(rpcPage(arguments, items.size()));
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("watchlist");
        out.beginArray();
        for (std::uint64_t i = page.start; i < page.end; ++i) {
            const market::securities::Symbol* record = app.registry.at(items[i]);
            out.text(record ? record->key : std::string_view{});
        }
        out.endArray();
        out.key("offset");
        out.unsignedInteger(page.start);
        out.key("total");
        out.unsignedInteger(items.size());
        out.key("next_offset");
        writeNextOffset(out, page.end, items.size());
        out.key("revision");
        out.decimal(revision);
    });
}

base::Result<const char*> rpcQuotes(App& app, const json::Value& arguments) {
    const QuoteMembership quotes = quoteMembership(app);
    TRY(checkRevision(arguments, quotes.revision, Error::StaleRegistryRevision));
    const Page page = TRY(rpcPage(arguments, quotes.total));
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("quotes");
        writeQuotePage(out, app, page.start, page.end);
        out.key("offset");
        out.unsignedInteger(page.start);
        out.key("total");
        out.unsignedInteger(quotes.total);
        out.key("next_offset");
        writeNextOffset(out, page.end, quotes.total);
        out.key("revision");
        out.decimal(quotes.revision);
    });
}

} // namespace app::rpc
