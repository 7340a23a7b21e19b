// Workspace documents: what loads keeps the invariants, saves within the document bound, and
// loads again to the same document; a layout file reads the same way.
#include "check.hpp"
#include "workspace/layout_store.hpp"
#include "workspace/workspace.hpp"

namespace {

void checkLoaded(const workspace::Workspace& loaded) {
    fuzz::require(workspace::check(loaded).has_value(), "a loaded workspace breaks an invariant");
    const base::Result<std::string> saved = loaded.toJson();
    fuzz::namedIfFailed(saved);
    if (!saved) return;
    fuzz::require(saved->size() <= workspace::maxDocumentBytes, "a saved document over its bound");
    const base::Result<workspace::Workspace> again = workspace::Workspace::fromJson(*saved);
    fuzz::require(again.has_value(), "a saved document does not load");
    const base::Result<std::string> resaved = again->toJson();
    fuzz::require(resaved && *resaved == *saved, "load, save, load gives another document");
    const base::Result<std::string> indented = loaded.toJson(json::Layout::indented);
    fuzz::require(indented.has_value(), "an indented document is not written");
    const base::Result<workspace::Workspace> fromIndented = workspace::Workspace::fromJson(*indented);
    fuzz::require(fromIndented && fromIndented->toJson() == saved, "an indented document loads otherwise");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const base::Result<workspace::Workspace> loaded = workspace::Workspace::fromJson(input);
    fuzz::namedIfFailed(loaded);
    if (loaded) checkLoaded(*loaded);
    const base::Result<workspace::Workspace> layout = workspace::layout_store::parseDocument(input);
    fuzz::namedIfFailed(layout);
    if (layout) checkLoaded(*layout);
    return 0;
}
