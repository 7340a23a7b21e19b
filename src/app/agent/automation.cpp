// The `ui` agent method: operations on the native parts of the interface (the command input, the
// palette, the focused editor, windows, the About panel and quitting), checked here and carried
// out by the native layer, which also refuses a stale revision.
#include "app/agent/automation.hpp"

#include "app/agent/arguments.hpp"
#include "app/agent/reply_writer.hpp"
#include "app/docking/pane_actions.hpp"
#include "app/shell/app.hpp"
#include "app/window/popouts.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "workspace/pane.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace app::rpc {
namespace {

using base::Error;
using base::fail;

constexpr std::array<std::string_view, 29> operations = {
    "state",
    "editor.cut",
    "editor.copy",
    "editor.paste",
    "editor.select_all",
    "command.focus",
    "command.set",
    "command.clear",
    "command.select",
    "command.complete",
    "command.history_previous",
    "command.history_next",
    "command.submit",
    "palette.open",
    "palette.close",
    "palette.query",
    "palette.select",
    "palette.complete",
    "palette.execute",
    "window.focus",
    "window.minimize",
    "window.restore",
    "window.zoom",
    "window.fullscreen",
    "window.set_frame",
    "window.bring_all_front",
    "app.about",
    "app.about_close",
    "app.quit",
};

constexpr std::array<std::string_view, 9> notConsuming = {
    "state",         "command.focus", "command.set",  "command.clear", "palette.open",
    "palette.close", "palette.query", "window.focus", "app.about",
};

// After these the pane that owns what the agent works with takes the focus.
constexpr std::array<std::string_view, 6> focusing = {"command.focus", "command.set",  "command.clear",
                                                      "palette.open",  "window.focus", "window.restore"};

constexpr std::size_t maxTextBytes = 4096;
constexpr double maxIndex = 2147483647;
constexpr double maxCoordinate = 100000;
constexpr double minWidth = 320, maxWidth = 10000;
constexpr double minHeight = 240, maxHeight = 10000;

bool among(std::span<const std::string_view> list, std::string_view operation) {
    return std::ranges::find(list, operation) != list.end();
}

bool present(const json::Value& arguments, std::string_view key) { return arguments.find(key) != nullptr; }

// The native layer answers its flags as 1 and 0; true and false mean the same.
bool truthy(const json::Value* value) {
    if (!value) return false;
    if (const bool* flag = value->asBool()) return *flag;
    if (const std::int64_t* number = value->asInteger()) return *number == 1;
    return false;
}

struct Frame {
    double x, y, width, height;
};

base::Result<Frame> readFrame(const json::Value& arguments) {
    Frame frame{};
    frame.x = TRY(jsonNumber(arguments, "x"));
    frame.y = TRY(jsonNumber(arguments, "y"));
    frame.width = TRY(jsonNumber(arguments, "width"));
    frame.height = TRY(jsonNumber(arguments, "height"));
    const auto within = [](double v, double low, double high) {
        return std::isfinite(v) && v >= low && v <= high;
    };
    if (!within(frame.x, -maxCoordinate, maxCoordinate) || !within(frame.y, -maxCoordinate, maxCoordinate) ||
        !within(frame.width, minWidth, maxWidth) || !within(frame.height, minHeight, maxHeight))
        return fail(Error::InvalidWindowFrame);
    return frame;
}

std::string frameText(const Frame& frame) {
    json::Writer writer;
    writer.beginObject();
    writer.key("x");
    writer.floating(frame.x);
    writer.key("y");
    writer.floating(frame.y);
    writer.key("width");
    writer.floating(frame.width);
    writer.key("height");
    writer.floating(frame.height);
    writer.endObject();
    return writer.take();
}

// The surface the native layer acts on for the named pane, 0 (the main window) without one.
base::Result<std::int32_t> targetSurface(App& app, const json::Value& arguments, std::string_view operation,
                                         std::optional<ui::PaneId>& named) {
    if (!present(arguments, "pane_id")) return 0;
    if (operation == "state" || operation.starts_with("app.") || operation.starts_with("editor."))
        return fail(Error::UnexpectedPaneId);
    const double id = TRY(wholeNumber(arguments, "pane_id", 1, static_cast<double>(workspace::settingsPaneId),
                                      Error::InvalidPaneId));
    const auto pane = static_cast<ui::PaneId>(id);
    if (pane == workspace::settingsPaneId) {
        if (!app.settingsWindow.open) return fail(Error::UnknownPane);
        if (operation == "window.set_frame") return fail(Error::FloatingPaneRequired);
        named = pane;
        return ui::surface::settingsWindow;
    }
    const workspace::Pane* record = pane_actions::paneForId(app, pane);
    if (!record) return fail(Error::UnknownPane);
    if (operation == "window.set_frame" && !record->floating) return fail(Error::FloatingPaneRequired);
    named = pane;
    if (!record->floating) return ui::surface::workspace;
    const popouts::PopoutRecord* window = popouts::recordOfPane(app, pane);
    if (!window) return fail(Error::PaneNotVisible);
    return window->surface;
}

std::optional<std::uint64_t> ownerPane(const std::optional<json::Value>& state) {
    if (!state || !state->isObject()) return std::nullopt;
    const json::Value* owner = state->find("owner_pane_id");
    const std::int64_t* number = owner ? owner->asInteger() : nullptr;
    if (!number || *number < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*number);
}

std::optional<json::Value> readState() {
    const char* text = kesto_ui_state();
    if (!text) return std::nullopt;
    base::Result<json::Value> parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    return *std::move(parsed);
}

} // namespace

bool rpcUIConsumes(std::string_view operation) {
    return among(operations, operation) && !among(notConsuming, operation);
}

bool validUIText(std::string_view text) {
    if (text.size() > maxTextBytes || !base::utf8::valid(text)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return false;
        // U+0080 to U+009F are C2 80 to C2 9F; U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
        if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
        if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9))
            return false;
    }
    return true;
}

base::Result<const char*> rpcUI(App& app, const json::Value& arguments) {
    const std::string_view operation = TRY(jsonString(arguments, "operation"));
    if (!among(operations, operation)) return fail(Error::UnknownUIOperation);
    if (present(arguments, "expected_confirmation_id")) return fail(Error::UnexpectedConfirmationId);

    const bool frameOperation = operation == "window.set_frame";
    const bool textOperation = operation == "command.set" || operation == "palette.query";
    const bool indexOperation = operation == "command.select" || operation == "palette.select";
    for (const std::string_view key : {"x", "y", "width", "height"})
        if (present(arguments, key) != frameOperation) return fail(Error::InvalidUIArguments);
    if (present(arguments, "text") != textOperation || present(arguments, "index") != indexOperation)
        return fail(Error::InvalidUIArguments);

    std::string text;
    if (frameOperation) text = frameText(TRY(readFrame(arguments)));
    if (textOperation) {
        const base::Result<std::string_view> given = jsonString(arguments, "text");
        if (!given || !validUIText(*given)) return fail(Error::InvalidUIText);
        text = *given;
    }
    std::int32_t index = -1;
    if (indexOperation) {
        const base::Result<double> given =
            wholeNumber(arguments, "index", 0, maxIndex, Error::InvalidUIIndex);
        if (!given) return fail(Error::InvalidUIIndex);
        index = static_cast<std::int32_t>(*given);
    }

    const bool consuming = rpcUIConsumes(operation);
    std::string revision;
    if (present(arguments, "expected_revision")) {
        if (!consuming) return fail(Error::UnexpectedUIRevision);
        const base::Result<std::string_view> given = jsonString(arguments, "expected_revision");
        const std::optional<std::uint64_t> value = given ? decimalText(*given) : std::nullopt;
        if (!value || *value == 0) return fail(Error::InvalidUIRevision);
        revision = *given;
    } else if (consuming) {
        return fail(Error::UIRevisionRequired);
    }

    std::optional<ui::PaneId> named;
    const std::int32_t surface = TRY(targetSurface(app, arguments, operation, named));
    if (consuming && named && (operation.starts_with("command.") || operation.starts_with("palette."))) {
        if (ownerPane(readState()) != named) return fail(Error::WrongUIOwner);
    }

    const StatusNotice saved = app.status;
    const bool runsCommand = operation == "command.submit" || operation == "palette.execute";
    if (runsCommand) app.status.clear();

    const std::string operationText{operation};
    const char* answer = kesto_ui_action(
        operationText.c_str(), text.empty() && !textOperation && !frameOperation ? nullptr : text.c_str(),
        index, surface, revision.empty() ? nullptr : revision.c_str());
    const json::Value reply = TRY(json::parse(answer ? std::string_view{answer} : std::string_view{}));
    const json::Value* ok = reply.isObject() ? reply.find("ok") : nullptr;
    if (!ok) return fail(Error::InvalidNativeUIResponse);
    if (!truthy(ok)) {
        app.status = saved;
        const json::Value* error = reply.find("error");
        const std::string* message = error ? error->asString() : nullptr;
        return rpcError(app.rpc, message ? std::string_view{*message} : std::string_view{"NativeUIRefused"});
    }
    if (runsCommand && app.status.isError) return rpcError(app.rpc, app.status.text);

    if (among(focusing, operation)) {
        const std::optional<std::uint64_t> owner = named ? named : ownerPane(readState());
        if (owner && *owner != 0) {
            pane_actions::syncFocused(app);
            if (*owner == workspace::settingsPaneId) {
                app.settingsWindow.focused = app.settingsWindow.open;
                pane_actions::activateFocused(app);
            } else if (pane_actions::focusPane(app, static_cast<ui::PaneId>(*owner))) {
                pane_actions::activateFocused(app);
            }
        }
    }
    const bool pending = truthy(reply.find("pending"));
    const bool quit = truthy(reply.find("quit_acknowledged"));
    kesto_flush();
    const std::optional<json::Value> state = readState();
    return buildReply(app.rpc, [&](ReplyWriter& out) {
        out.key("accepted");
        out.boolean(true);
        out.key("pending");
        out.boolean(pending);
        out.key("quit_acknowledged");
        out.boolean(quit);
        out.key("native_ui");
        out.optional(state, [&](const json::Value& value) { out.value(value); });
    });
}

} // namespace app::rpc
