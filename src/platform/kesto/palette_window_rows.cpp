// The palette's rows as the core sends them, their sections, and the key caps of their chords.
#include "platform/kesto/palette_window.hpp"

#include "json/value.hpp"

#include <QStringList>

#include <array>
#include <charconv>
#include <limits>
#include <string>

namespace kesto::palette {
namespace {

constexpr std::size_t maxTargetDigits = 20;

std::optional<QString> TextMember(const json::Value& row, std::string_view key) {
    const json::Value* value = row.find(key);
    if (value == nullptr || !value->isString()) return std::nullopt;
    return QString::fromStdString(*value->asString());
}

// 1 to 20 decimal digits naming a non-zero unsigned 64-bit number.
std::optional<std::uint64_t> TargetId(const json::Value& row) {
    const json::Value* value = row.find("target_id");
    const std::string* text = value != nullptr ? value->asString() : nullptr;
    if (text == nullptr || text->empty() || text->size() > maxTargetDigits) return std::nullopt;
    std::uint64_t id = 0;
    const char* end = text->data() + text->size();
    const auto [stopped, error] = std::from_chars(text->data(), end, id);
    if (error != std::errc{} || stopped != end || (*text)[0] < '0' || (*text)[0] > '9' || id == 0)
        return std::nullopt;
    return id;
}

bool Truthy(const json::Value* value) {
    if (value == nullptr) return false;
    if (const bool* flag = value->asBool()) return *flag;
    if (const std::int64_t* integer = value->asInteger()) return *integer != 0;
    if (const double* floating = value->asFloat()) return *floating != 0;
    return value->asNumberText() != nullptr;
}

struct KeyCap {
    QLatin1StringView name;
    QString cap;
};

// Modifier names in the order the caps show them, with the key each one is pressed with here.
const std::array<KeyCap, 4> modifierCaps{{
    {QLatin1StringView("Ctrl"), QStringLiteral("Super")},
    {QLatin1StringView("Cmd"), QStringLiteral("Ctrl")},
    {QLatin1StringView("Alt"), QStringLiteral("Alt")},
    {QLatin1StringView("Shift"), QStringLiteral("Shift")},
}};

const std::array<KeyCap, 13> namedKeyCaps{{
    {QLatin1StringView("ArrowLeft"), QStringLiteral("←")},
    {QLatin1StringView("ArrowRight"), QStringLiteral("→")},
    {QLatin1StringView("ArrowUp"), QStringLiteral("↑")},
    {QLatin1StringView("ArrowDown"), QStringLiteral("↓")},
    {QLatin1StringView("Backspace"), QStringLiteral("⌫")},
    {QLatin1StringView("Delete"), QStringLiteral("Del")},
    {QLatin1StringView("Enter"), QStringLiteral("↵")},
    {QLatin1StringView("Tab"), QStringLiteral("⇥")},
    {QLatin1StringView("Escape"), QStringLiteral("Esc")},
    {QLatin1StringView("PageUp"), QStringLiteral("PgUp")},
    {QLatin1StringView("PageDown"), QStringLiteral("PgDn")},
    {QLatin1StringView("Home"), QStringLiteral("Home")},
    {QLatin1StringView("End"), QStringLiteral("End")},
}};

} // namespace

std::optional<std::vector<PaletteRow>> ReadPaletteRows(std::string_view json) {
    auto parsed = json::parse(json);
    if (!parsed || !parsed->isArray()) return std::nullopt;
    std::vector<PaletteRow> rows;
    for (const json::Value& element : *parsed->asArray()) {
        if (!element.isObject()) continue;
        const auto label = TextMember(element, "label");
        const auto command = TextMember(element, "command");
        const auto target = TargetId(element);
        if (!label || label->isEmpty() || !command || !target) continue;
        rows.push_back({.label = *label,
                        .command = *command,
                        .targetId = *target,
                        .detail = TextMember(element, "detail").value_or(QString{}),
                        .kind = TextMember(element, "kind"),
                        .hotkey = TextMember(element, "hotkey"),
                        .recent = Truthy(element.find("recent"))});
    }
    return rows;
}

QString SectionForRow(const std::vector<PaletteRow>& rows, std::size_t row) {
    if (rows.empty() || !rows.front().recent || row >= rows.size()) return {};
    if (row == 0) return QStringLiteral("Recent");
    if (!rows[row].recent && rows[row - 1].recent) return QStringLiteral("All");
    return {};
}

std::vector<QString> PaletteKeyTokens(const QString& hotkey) {
    std::vector<QString> caps;
    if (hotkey.isEmpty()) return caps;
    const QStringList parts = hotkey.split(QLatin1Char('+'));
    for (const KeyCap& modifier : modifierCaps) {
        if (parts.contains(modifier.name)) caps.push_back(modifier.cap);
    }
    const QString& last = parts.back();
    for (const KeyCap& named : namedKeyCaps) {
        if (last == named.name) {
            caps.push_back(named.cap);
            return caps;
        }
    }
    if (!last.isEmpty()) caps.push_back(last);
    return caps;
}

} // namespace kesto::palette
