// The saved-layouts list the sidebar and the layouts browser show, and the in-place rename of a
// sidebar layout entry.
#pragma once

#include "base/result.hpp"
#include "boundary/action_ranges.hpp"
#include "workspace/layout_store.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace workspace::layout_ui {

// The rename field keeps a NUL-terminated 96-byte buffer's text.
inline constexpr std::size_t maxRenameBytes = 95;
// A path field holds what the platform's path buffers do.
inline constexpr std::size_t maxPathBytes = 4095;

// The layouts browser's own controls.
enum class Control : std::int32_t {
    previousPage = 0,
    nextPage = 1,
    // firstRow + row of the current page: copies that layout's name into the name field.
    firstRow = 90,
};
constexpr action_range::Range rangeOf(Control) { return action_range::layoutBrowser; }
inline constexpr std::size_t pageRows = 32;

struct State {
    // The stored layouts by name, sorted.
    std::vector<std::string> names;
    // The list is read from the folder again at the next refresh.
    bool reload = true;
    // The entry named like the current workspace (ASCII case ignored), when there is one.
    std::optional<std::size_t> current;
    // Scroll state, layout units: the offset pointer routing sets, the last drawn content and
    // visible heights.
    double offset = 0;
    double content = 0;
    double visible = 0;

    // The browser in the settings window: whether it is shown, its page, the name field (the
    // name "Save As" stores under) and the import and export path field.
    bool open = false;
    std::size_t page = 0;
    std::string name;
    std::string path;

    // Reads the folder when the list is marked for reloading (a failed read keeps the old list
    // and tries again next time), and marks the current layout.
    void refresh(const layout_store::Store& store, std::string_view currentName);

    // The rows of the current page (names index first .. first + count).
    std::size_t pageFirst() const { return page * pageRows; }
    std::size_t pageCount() const;
    // The browser's own controls: previous page (not below the first), next page (only while a
    // further page has rows), and a row's name into the name field (cut to 95 bytes). False for
    // every other id and while the browser is closed.
    bool action(int local);
    // Takes a typed import and export path: `InvalidInput` for text that is not UTF-8 or holds a
    // control character, `InvalidPath` beyond maxPathBytes. The path is only checked when used.
    Result<void> setPath(std::string_view text);
};

// The sidebar rename: the layout being renamed and the name typed so far.
struct RenameState {
    std::string layout;
    std::string typed;
    // The last commit failed; the field shows it.
    bool error = false;
    // The field has not yet been given the keyboard; it is, with its text selected, once drawn.
    bool focusPending = false;

    bool active() const { return !layout.empty(); }
    void begin(std::string_view name);
    void clear() { *this = {}; }
    // Takes the field's text, cut to maxRenameBytes at a character boundary; true when it changed.
    bool input(std::string_view text);
};

} // namespace workspace::layout_ui
