#include "command/palette.hpp"

#include "base/utf8.hpp"
#include "command/palette_unicode.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <new>

namespace command::palette {
namespace {

namespace unicode = palette_unicode;
namespace securities = market::securities;

constexpr std::array<SectionText, sectionCount> sectionTexts = {{
    {"appearance", "", "Appearance", "Dark/light, fonts, sidebar and vibrancy"},
    {"hotkeys", "hotkeys", "Shortcuts", "Rebind keyboard shortcuts"},
    {"panels", "panels", "Panel defaults", "Defaults for new charts and order books"},
    {"layouts", "layouts", "Layouts", "Saved layouts and presets"},
    {"wallets", "wallets", "Wallets", "Crypto wallets and trading agents"},
    {"trading", "trading", "Market data", "Public venue feeds for charts, watchlists and books"},
    {"agents", "agents", "Agents", "Connect your assistant to the running app"},
}};

constexpr std::array<std::string_view, 7> kindTags = {"command", "ticker",   "panel", "layout",
                                                      "theme",   "settings", "action"};
constexpr std::array<std::string_view, std::variant_size_v<Target>> targetTags = {
    "run", "action", "settings", "layout", "theme", "security"};
constexpr std::array<std::string_view, 2> themeTags = {"dark", "light"};

template <typename Enum, std::size_t N>
std::optional<Enum> fromTag(const std::array<std::string_view, N>& tags, std::string_view tag) {
    const auto found = std::ranges::find(tags, tag);
    if (found == tags.end()) return std::nullopt;
    return static_cast<Enum>(found - tags.begin());
}

std::optional<Section> sectionFromTag(std::string_view tag) {
    const auto found = std::ranges::find(sectionTexts, tag, &SectionText::tag);
    if (found == sectionTexts.end()) return std::nullopt;
    return static_cast<Section>(found - sectionTexts.begin());
}

std::optional<ActionNumber> actionFromTag(const RecentsVocabulary& vocabulary, std::string_view tag) {
    const auto found = std::ranges::find(vocabulary.actionTags, tag);
    if (found == vocabulary.actionTags.end()) return std::nullopt;
    return static_cast<ActionNumber>(found - vocabulary.actionTags.begin());
}

std::string_view actionTag(const RecentsVocabulary& vocabulary, ActionNumber action) {
    return action < vocabulary.actionTags.size() ? vocabulary.actionTags[action] : std::string_view{};
}

// ---- The recents document ------------------------------------------------------------------

// A stored element of the right shape; `usable` is false when one of its texts breaks a bound.
struct StoredItem {
    Item item;
    bool usable = true;
};

const std::string* stringMember(const json::Value& object, std::string_view key) {
    const json::Value* value = object.find(key);
    return value ? value->asString() : nullptr;
}

bool boundedText(std::string_view text) {
    return text.size() <= maxRecentTextBytes && base::utf8::valid(text);
}

struct ReadContext {
    const RecentsVocabulary& vocabulary;
    const Registry& registry;
};

// Reads a target's text into the item; false when the text is no value of that target.
using TargetReader = bool (*)(const std::string& text, StoredItem& stored, const ReadContext& context);

bool readRun(const std::string& text, StoredItem& stored, const ReadContext&) {
    stored.usable = stored.usable && boundedText(text) && text.find('\0') == std::string::npos;
    stored.item.target = RunTarget{text};
    return true;
}

bool readAction(const std::string& text, StoredItem& stored, const ReadContext& context) {
    const auto action = actionFromTag(context.vocabulary, text);
    if (action) stored.item.target = ActionTarget{*action};
    return action.has_value();
}

bool readSettings(const std::string& text, StoredItem& stored, const ReadContext&) {
    const auto section = sectionFromTag(text);
    if (section) stored.item.target = SettingsTarget{*section};
    return section.has_value();
}

bool readLayout(const std::string& text, StoredItem& stored, const ReadContext& context) {
    const auto& valid = context.vocabulary.validLayoutName;
    stored.usable = stored.usable && valid && valid(text);
    stored.item.target = LayoutTarget{text};
    return true;
}

bool readTheme(const std::string& text, StoredItem& stored, const ReadContext&) {
    const auto mode = fromTag<ThemeMode>(themeTags, text);
    if (mode) stored.item.target = ThemeTarget{*mode};
    return mode.has_value();
}

// By its registry key; a security the registry no longer holds makes the element unusable.
bool readSecurity(const std::string& text, StoredItem& stored, const ReadContext& context) {
    const auto index = context.registry.find(text);
    const bool known = index && context.registry.record(*index).key == text;
    stored.usable = stored.usable && known;
    stored.item.target = SecurityTarget{known ? *index : 0};
    return true;
}

// In target tag order.
constexpr TargetReader targetReaders[] = {readRun,    readAction, readSettings,
                                          readLayout, readTheme,  readSecurity};
static_assert(std::size(targetReaders) == targetTags.size());

// The target object: exactly one member, named by the target's tag, with a text value.
bool readTarget(const json::Value& value, StoredItem& stored, const ReadContext& context) {
    const json::Object* object = value.asObject();
    if (!object || object->size() != 1) return false;
    const json::Member& member = object->members().front();
    const std::string* text = member.value.asString();
    const auto tag = fromTag<std::size_t>(targetTags, member.key);
    return text && tag && targetReaders[*tag](*text, stored, context);
}

std::optional<StoredItem> readStoredItem(const json::Value& value, const ReadContext& context) {
    if (!value.isObject()) return std::nullopt;
    const std::string* kind = stringMember(value, "kind");
    const std::string* title = stringMember(value, "title");
    const std::string* subtitle = stringMember(value, "subtitle");
    const std::string* keywords = stringMember(value, "keywords");
    const json::Value* hotkey = value.find("hotkey");
    const json::Value* target = value.find("target");
    if (!kind || !title || !subtitle || !keywords || !hotkey || !target) return std::nullopt;

    StoredItem stored;
    const auto itemKind = fromTag<Kind>(kindTags, *kind);
    if (!itemKind) return std::nullopt;
    stored.item.kind = *itemKind;
    if (!hotkey->isNull()) {
        const std::string* tag = hotkey->asString();
        if (!tag) return std::nullopt;
        stored.item.hotkey = actionFromTag(context.vocabulary, *tag);
        if (!stored.item.hotkey) return std::nullopt;
    }
    stored.item.title = *title;
    stored.item.subtitle = *subtitle;
    stored.item.keywords = *keywords;
    stored.usable = boundedText(*title) && boundedText(*subtitle) && boundedText(*keywords);
    if (!readTarget(*target, stored, context)) return std::nullopt;
    return stored;
}

void writeTarget(json::Writer& writer, const Target& target, const RecentsVocabulary& vocabulary,
                 const Registry& registry) {
    writer.beginObject();
    writer.key(tagName(target));
    struct Visitor {
        json::Writer& writer;
        const RecentsVocabulary& vocabulary;
        const Registry& registry;
        void operator()(const RunTarget& run) const { writer.string(run.command); }
        void operator()(const ActionTarget& action) const {
            writer.string(actionTag(vocabulary, action.action));
        }
        void operator()(const SettingsTarget& settings) const { writer.string(text(settings.section).tag); }
        void operator()(const LayoutTarget& layout) const { writer.string(layout.name); }
        void operator()(const ThemeTarget& theme) const {
            writer.string(themeTags[static_cast<std::size_t>(theme.mode)]);
        }
        void operator()(const SecurityTarget& security) const {
            writer.string(registry.record(security.index).key);
        }
    };
    std::visit(Visitor{writer, vocabulary, registry}, target);
    writer.endObject();
}

// ---- Fuzzy matching ------------------------------------------------------------------------

constexpr char32_t capitalIWithDot = 0x130;
constexpr char32_t combiningDotAbove = 0x307;

constexpr std::int64_t matchPoints = 1;
constexpr std::int64_t wordStartPoints = 8;
constexpr std::int64_t consecutivePoints = 6;
constexpr std::int64_t maxGapPenalty = 5;
constexpr std::int64_t maxLeadingPenalty = 8;
constexpr std::int64_t wholePrefixPoints = 60;
constexpr std::int64_t prefixPoints = 30;

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

bool isWordStart(const std::u32string& text, std::size_t at) {
    if (at == 0) return true;
    const char32_t before = text[at - 1];
    const char32_t c = text[at];
    return !unicode::isAlphanumeric(before) || (unicode::isUppercase(c) && unicode::isLowercase(before)) ||
           (isAsciiDigit(c) && !isAsciiDigit(before));
}

} // namespace

const SectionText& text(Section section) { return sectionTexts[static_cast<std::size_t>(section)]; }

std::string_view tagName(Kind kind) { return kindTags[static_cast<std::size_t>(kind)]; }
std::string_view tagName(const Target& target) { return targetTags[target.index()]; }

std::optional<Item> tickerItem(const Registry& registry, std::size_t index, std::string_view keywords) {
    const securities::Symbol* record = registry.at(index);
    if (!record || !record->contract) return std::nullopt;
    return Item{
        .title = securities::marketKey(registry, *record),
        .subtitle = std::string{record->name},
        .keywords = std::string{keywords},
        .target = SecurityTarget{index},
        .kind = Kind::ticker,
        .hotkey = std::nullopt,
    };
}

Result<void> Recents::record(const Item& item) try {
    std::vector<Item> next;
    next.reserve(std::min(items_.size() + 1, maxRecents));
    next.push_back(item);
    for (const Item& recent : items_) {
        if (next.size() == maxRecents) break;
        if (recent.target != item.target) next.push_back(recent);
    }
    items_.swap(next);
    return {};
} catch (const std::bad_alloc&) {
    return base::fail(Error::OutOfMemory);
}

std::string writeRecents(const Recents& recents, const RecentsVocabulary& vocabulary,
                         const Registry& registry) {
    json::Writer writer;
    writer.beginArray();
    for (const Item& item : recents.items()) {
        // A security the registry no longer holds cannot be named in the document.
        if (const auto* security = std::get_if<SecurityTarget>(&item.target);
            security && security->index >= registry.count())
            continue;
        writer.beginObject();
        writer.member("kind", tagName(item.kind));
        writer.member("title", item.title);
        writer.member("subtitle", item.subtitle);
        writer.member("keywords", item.keywords);
        writer.key("hotkey");
        if (item.hotkey) {
            writer.string(actionTag(vocabulary, *item.hotkey));
        } else {
            writer.null();
        }
        writer.key("target");
        writeTarget(writer, item.target, vocabulary, registry);
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

Recents readRecents(std::string_view document, const RecentsVocabulary& vocabulary,
                    const Registry& registry) {
    if (document.size() > maxRecentsDocumentBytes) return {};
    const auto value = json::parse(document);
    if (!value || !value->isArray()) return {};

    std::vector<StoredItem> stored;
    for (const json::Value& element : *value->asArray()) {
        std::optional<StoredItem> item = readStoredItem(element, {vocabulary, registry});
        if (!item) return {};
        stored.push_back(std::move(*item));
    }

    Recents recents;
    const std::size_t used = std::min(stored.size(), maxRecents);
    for (std::size_t i = used; i-- > 0;) {
        if (!stored[i].usable) continue;
        if (!recents.record(stored[i].item)) break;
    }
    return recents;
}

std::string writeRows(std::span<const Row> rows) {
    json::Writer writer;
    writer.beginArray();
    for (const Row& row : rows) {
        writer.beginObject();
        writer.member("label", row.label);
        writer.member("detail", row.detail);
        writer.member("command", row.command);
        writer.member("kind", tagName(row.kind));
        writer.key("hotkey");
        if (row.hotkey) {
            writer.string(*row.hotkey);
        } else {
            writer.null();
        }
        writer.member("target_id", std::to_string(row.targetId));
        writer.key("recent");
        writer.boolean(row.recent);
        writer.endObject();
    }
    writer.endArray();
    return writer.take();
}

Result<std::u32string> scalarList(std::string_view text, Lowered lowered) {
    std::optional<std::u32string> decoded = unicode::decode(text);
    if (!decoded) return base::fail(Error::InvalidUtf8);
    if (lowered == Lowered::no) return std::move(*decoded);
    std::u32string out;
    out.reserve(decoded->size());
    for (const char32_t c : *decoded) {
        out += unicode::lower(c);
        if (c == capitalIWithDot) out += combiningDotAbove;
    }
    return out;
}

Result<Match> fuzzy(std::string_view query, std::string_view candidate) {
    const std::u32string q = TRY(scalarList(query, Lowered::yes));
    if (q.empty()) return Match{0, true};
    const std::u32string c = TRY(scalarList(candidate, Lowered::no));
    if (c.empty()) return Match{0, false};

    std::int64_t score = 0;
    std::size_t qi = 0;
    std::optional<std::size_t> previous;
    for (std::size_t j = 0; j < c.size() && qi < q.size(); ++j) {
        if (unicode::lower(c[j]) != q[qi]) continue;
        score += matchPoints;
        if (isWordStart(c, j)) score += wordStartPoints;
        if (previous) {
            const auto gap = static_cast<std::int64_t>(j - *previous - 1);
            score += gap == 0 ? consecutivePoints : -std::min(gap, maxGapPenalty);
        } else {
            score -= std::min(static_cast<std::int64_t>(j), maxLeadingPenalty);
        }
        ++qi;
        previous = j;
    }
    if (qi < q.size()) return Match{0, false};

    const auto sameLowered = [](char32_t a, char32_t b) {
        return unicode::lower(a) == unicode::lower(unicode::lower(b));
    };
    const bool prefix = c.size() >= q.size() && std::equal(q.begin(), q.end(), c.begin(), sameLowered);
    if (prefix) score += c.size() == q.size() ? wholePrefixPoints : prefixPoints;
    return Match{score, true};
}

} // namespace command::palette
