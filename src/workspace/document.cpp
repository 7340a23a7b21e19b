// The workspace document: JSON, version 1, at most 4 MiB.
//
//     {"version":1,"name":"Default","theme":"dark","sidebar_side":null,"preset":null,"focused":2,
//      "next_pane_id":3,"root":0,
//      "nodes":[{"kind":"split","direction":"row","ratio":5e-1,"first":1,"second":2},
//               {"kind":"tabs","panes":[1],"active":0},{"kind":"tabs","panes":[2],"active":0}],
//      "panes":[{"id":1,"kind":"chart",...},{"id":2,"kind":"watchlist",...}]}
//
// Unknown keys are refused at every level but inside the per-feature pane records, which are kept
// as they were read.
#include "workspace/workspace.hpp"

#include "json/record.hpp"

namespace workspace {
namespace {

enum class NodeKind : std::uint8_t { tabs, split };
BOOST_DESCRIBE_ENUM(NodeKind, tabs, split)

// A tab group uses panes and active, a split direction, ratio, first and second.
struct NodeRecord {
    static constexpr std::string_view requiredMembers[] = {"kind"};
    NodeKind kind = NodeKind::tabs;
    std::optional<std::vector<PaneId>> panes;
    std::optional<std::uint64_t> active;
    std::optional<Direction> direction;
    std::optional<double> ratio;
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> second;
    BOOST_DESCRIBE_CLASS(NodeRecord, (), (kind, panes, active, direction, ratio, first, second), (), ())
};

struct DocumentRecord {
    static constexpr std::string_view requiredMembers[] = {"version"};
    std::int64_t version = documentVersion;
    std::string name;
    std::optional<Theme> theme;
    std::optional<SidebarSide> sidebar_side;
    std::optional<Preset> preset;
    std::optional<PaneId> focused;
    PaneId next_pane_id = 1;
    std::optional<std::uint64_t> root;
    std::vector<json::Value> nodes;
    std::vector<Pane> panes;
    BOOST_DESCRIBE_CLASS(DocumentRecord, (),
                         (version, name, theme, sidebar_side, preset, focused, next_pane_id, root, nodes,
                          panes),
                         (), ())
};

constexpr json::ReadOptions strict{.ignoreUnknown = false};

Result<Node> readNode(const json::Value& value) {
    const NodeRecord r = TRY(json::readRecord<NodeRecord>(value, strict));
    const bool tabKeys = r.panes || r.active;
    const bool splitKeys = r.direction || r.ratio || r.first || r.second;
    if (r.kind == NodeKind::tabs) {
        if (!r.panes || !r.active || splitKeys) return base::fail(Error::InvalidTree);
        return TabGroup{*r.panes, *r.active};
    }
    if (!r.direction || !r.ratio || !r.first || !r.second || tabKeys) return base::fail(Error::InvalidTree);
    return Split{*r.direction, *r.ratio, *r.first, *r.second};
}

json::Value writeNode(const Node& node) {
    json::Object out;
    if (const TabGroup* g = std::get_if<TabGroup>(&node)) {
        json::Array panes;
        for (const PaneId id : g->panes) panes.emplace_back(static_cast<std::int64_t>(id));
        out.add("kind", "tabs");
        out.add("panes", std::move(panes));
        out.add("active", static_cast<std::int64_t>(g->active));
    } else {
        const Split& s = std::get<Split>(node);
        out.add("kind", "split");
        out.add("direction", std::string{json::tagName(s.direction)});
        out.add("ratio", s.ratio);
        out.add("first", static_cast<std::int64_t>(s.first));
        out.add("second", static_cast<std::int64_t>(s.second));
    }
    return out;
}

} // namespace

Result<Workspace> Workspace::fromJson(std::string_view document) {
    if (document.size() > maxDocumentBytes) return base::fail(Error::FileTooLarge);
    const json::Value value = TRY(json::parse(document));
    const json::Object* object = value.asObject();
    if (!object) return base::fail(Error::UnexpectedToken);
    // The older layout format; it cannot be converted.
    if (object->find("dock")) return base::fail(Error::UnsupportedLayout);
    // Judged before the members, so a later version is named as such.
    const json::Value* version = object->find("version");
    if (!version) return base::fail(Error::MissingField);
    if (const std::int64_t* v = version->asInteger(); !v || *v != documentVersion)
        return base::fail(Error::UnsupportedVersion);

    DocumentRecord record = TRY(json::readRecord<DocumentRecord>(value, strict));
    std::vector<Node> nodes;
    nodes.reserve(record.nodes.size());
    for (const json::Value& node : record.nodes) nodes.push_back(TRY(readNode(node)));

    Workspace out;
    out.panes_ = std::move(record.panes);
    out.tree_ = Tree{std::move(nodes), record.root};
    out.focused_ = record.focused;
    out.nextPaneId_ = record.next_pane_id;
    out.name_ = std::move(record.name);
    out.theme_ = record.theme;
    out.sidebarSide_ = record.sidebar_side;
    out.preset_ = record.preset;
    TRY(check(out));
    return out;
}

Result<std::string> Workspace::toJson(json::Layout layout) const {
    DocumentRecord record;
    record.name = name_;
    record.theme = theme_;
    record.sidebar_side = sidebarSide_;
    record.preset = preset_;
    record.focused = focused_;
    record.next_pane_id = nextPaneId_;
    record.root = tree_.root();
    for (const Node& node : tree_.nodes()) record.nodes.push_back(writeNode(node));
    record.panes = panes_;
    std::string text = json::writeRecordText(record, layout);
    if (text.size() > maxDocumentBytes) return base::fail(Error::FileTooLarge);
    return text;
}

} // namespace workspace
