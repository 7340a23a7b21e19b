#include "platform/kesto/command_history.hpp"

#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/keyboard.hpp"
#include "platform/kesto/preferences.hpp"

#include <array>

namespace kesto::command_history {
namespace {

constexpr std::string_view historyKey = "commandHistory";
// Found anywhere in the upper-cased text, also inside a longer word.
constexpr std::array<QLatin1StringView, 6> credentialMarkers = {
    QLatin1StringView("TOKEN"),   QLatin1StringView("PASSWORD"),   QLatin1StringView("SECRET"),
    QLatin1StringView("API_KEY"), QLatin1StringView("CREDENTIAL"), QLatin1StringView("AUTHORIZATION"),
};

bool LooksLikeCredential(const QString& text) {
    const QString upper = text.toUpper();
    for (const QLatin1StringView marker : credentialMarkers) {
        if (upper.contains(marker)) return true;
    }
    return false;
}

} // namespace

std::vector<QString> CommandHistory() {
    std::vector<QString> entries;
    const json::Value* stored = preferences::Preferences().find(historyKey);
    const json::Array* array = stored != nullptr ? stored->asArray() : nullptr;
    if (array == nullptr) return entries;
    for (const json::Value& element : *array) {
        if (entries.size() == maxEntries) break;
        const std::string* text = element.asString();
        if (text == nullptr) continue;
        QString entry = QString::fromStdString(*text);
        if (entry.isEmpty() || entry.size() > maxEntryUnits) continue;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void Record(const QString& command) {
    const QString text = command.trimmed();
    if (text.isEmpty() || text.size() > maxEntryUnits || keyboard::HasControlCharacter(text)) return;
    if (LooksLikeCredential(text)) return;

    std::vector<QString> entries = CommandHistory();
    std::erase_if(entries,
                  [&text](const QString& entry) { return entry.compare(text, Qt::CaseInsensitive) == 0; });
    entries.insert(entries.begin(), text);
    if (entries.size() > maxEntries) entries.resize(maxEntries);

    json::Array stored;
    stored.reserve(entries.size());
    for (const QString& entry : entries) stored.emplace_back(entry.toStdString());
    if (preferences::Preferences().set(historyKey, json::Value{std::move(stored)}))
        preferences::ScheduleSave();
}

} // namespace kesto::command_history

extern "C" void kesto_history_record(const char* command) {
    if (command == nullptr) return;
    const std::string_view text{command};
    if (!base::utf8::valid(text)) return;
    kesto::command_history::Record(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
