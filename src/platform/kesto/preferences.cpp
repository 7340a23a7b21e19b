#include "platform/kesto/preferences.hpp"

#include "base/files.hpp"
#include "base/utf8.hpp"
#include "boundary/kesto.h"
#include "platform/kesto/posted_once.hpp"
#include "json/write.hpp"

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace kesto::preferences {

using base::Error;
using base::fail;
using base::Result;

namespace {

constexpr std::int64_t fileVersion = 1;
constexpr std::string_view corePrefix = "user.";
// Below Qt's own paint requests (Qt::LowEventPriority): a save asked for while frames wait reaches
// the disk once they are rendered and painted, so that the file's sync never holds a frame back,
// the first one after launch included.
constexpr int savePriority = Qt::LowEventPriority - 1;

// Characters, not bytes: the count of code points of valid UTF-8.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

Result<std::map<std::string, json::Value, std::less<>>> decode(std::string_view bytes) {
    const json::Value document = TRY(json::parse(bytes));
    const json::Value* version = document.find("version");
    const json::Value* values = document.find("values");
    if (version == nullptr || values == nullptr || !values->isObject()) return fail(Error::MissingField);
    if (version->asInteger() == nullptr || *version->asInteger() != fileVersion) {
        return fail(Error::UnsupportedVersion);
    }
    std::map<std::string, json::Value, std::less<>> decoded;
    // The first of two equal keys wins, as everywhere else in the program.
    for (const json::Member& member : values->asObject()->members())
        decoded.emplace(member.key, member.value);
    return decoded;
}

long long unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What is in the file's place but cannot be read (a link, a folder, a file too large or
// unreadable) goes aside whole: a copy would hold nothing of it, and the next save would then
// replace the only one.
std::optional<std::filesystem::path> moveAside(const std::filesystem::path& path) {
    std::filesystem::path aside = path;
    aside += ".rejected-" + std::to_string(unixSeconds());
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0)
        return std::nullopt;
    return aside;
}

} // namespace

Result<void> makeFolder(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return fail(Error::IoFailure);
    }
    return {};
}

std::string suiteName(const char* environmentValue) {
    if (environmentValue == nullptr) return std::string{defaultSuite};
    const std::string_view value{environmentValue};
    if (value.empty() || value.size() > maxSuiteBytes) return std::string{defaultSuite};
    return std::string{value};
}

std::string suiteFileName(std::string_view suite) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string name;
    for (std::size_t i = 0; i < suite.size(); ++i) {
        const auto byte = static_cast<unsigned char>(suite[i]);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '_' || byte == '-' ||
                           (byte == '.' && i > 0);
        if (plain) {
            name += static_cast<char>(byte);
        } else {
            name += '%';
            name += hex[byte >> 4];
            name += hex[byte & 0xF];
        }
    }
    return name + ".json";
}

std::filesystem::path folder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::filesystem::path{xdgConfigHome} / "qiv";
    const std::filesystem::path base = home != nullptr && home[0] == '/' ? home : "/";
    return base / ".config" / "qiv";
}

Store Store::open(std::filesystem::path folder, std::string_view suite) {
    Store store;
    store.folder_ = std::move(folder);
    store.path_ = store.folder_ / suiteFileName(suite);
    auto bytes = base::files::readRegular(store.path_, maxFileBytes);
    if (!bytes) {
        if (bytes.error() != Error::NotFound) store.rejectedCopy_ = moveAside(store.path_);
        return store;
    }
    auto decoded = decode(*bytes);
    if (!decoded) {
        auto kept = base::files::keepRejectedCopy(store.path_, *bytes, unixSeconds());
        if (kept) store.rejectedCopy_ = *kept;
        return store;
    }
    store.values_ = std::move(*decoded);
    return store;
}

const json::Value* Store::find(std::string_view key) const {
    const auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

std::optional<bool> Store::boolean(std::string_view key) const {
    const json::Value* value = find(key);
    if (value == nullptr || value->asBool() == nullptr) return std::nullopt;
    return *value->asBool();
}

std::optional<std::string_view> Store::string(std::string_view key) const {
    const json::Value* value = find(key);
    if (value == nullptr || value->asString() == nullptr) return std::nullopt;
    return std::string_view{*value->asString()};
}

bool Store::set(std::string_view key, json::Value value) {
    const auto found = values_.find(key);
    if (found != values_.end()) {
        if (found->second == value) return false;
        found->second = std::move(value);
    } else {
        values_.emplace(std::string{key}, std::move(value));
    }
    dirty_ = true;
    return true;
}

Result<void> Store::save() {
    if (!dirty_) return {};
    json::Writer writer;
    writer.beginObject();
    writer.key("version");
    writer.integer(fileVersion);
    writer.key("values");
    writer.beginObject();
    for (const auto& [key, value] : values_) {
        writer.key(key);
        writer.value(value);
    }
    writer.endObject();
    writer.endObject();
    TRY(makeFolder(folder_));
    TRY(base::files::writeAtomic(path_, writer.text()));
    dirty_ = false;
    return {};
}

bool validCoreKey(const char* key) {
    if (key == nullptr) return false;
    const std::string_view text{key, ::strnlen(key, maxKeyCharacters * 4 + 1)};
    if (text.empty() || !base::utf8::valid(text)) return false;
    return characterCount(text) <= maxKeyCharacters;
}

Store& Preferences() {
    static Store store = [] {
        Store opened = Store::open(folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")),
                                   suiteName(std::getenv("QIV_KESTO_PREFS_SUITE")));
        if (opened.rejectedCopy()) {
            std::fprintf(stderr, "qiv preferences: kept the unreadable file as %s\n",
                         opened.rejectedCopy()->c_str());
        }
        return opened;
    }();
    // A process that ends without the event loop (a failed start-up) still keeps what it wrote.
    static const bool savedAtExit = std::atexit([] { SaveNow(); }) == 0;
    (void)savedAtExit;
    return store;
}

bool SaveNow() {
    Store& store = Preferences();
    if (!store.dirty()) return true;
    if (auto saved = store.save(); !saved) {
        std::fprintf(stderr, "qiv preferences: not saved: %.*s\n",
                     static_cast<int>(base::errorName(saved.error()).size()),
                     base::errorName(saved.error()).data());
        return false;
    }
    return true;
}

void ScheduleSave() {
    if (QCoreApplication::instance() == nullptr) {
        SaveNow();
        return;
    }
    // Several keys change together when the core saves; they reach the disk in one write.
    static PostedOnce* const save = new PostedOnce(savePriority, [] { SaveNow(); });
    save->post();
}

} // namespace kesto::preferences

using namespace kesto::preferences;

extern "C" size_t kesto_pref_read(const char* key, char* out, size_t capacity) {
    if (out != nullptr && capacity != 0) out[0] = '\0';
    if (!validCoreKey(key)) return 0;
    const std::string fullKey = std::string{corePrefix} + key;
    const std::string_view value = Preferences().string(fullKey).value_or(std::string_view{""});
    if (out != nullptr) base::utf8::copyTerminated(value, out, capacity);
    return value.size();
}

extern "C" int32_t kesto_pref_write(const char* key, const char* value) {
    if (!validCoreKey(key) || value == nullptr) return 0;
    const std::string_view text{value, ::strnlen(value, maxValueBytes + 1)};
    if (text.size() > maxValueBytes || !base::utf8::valid(text)) return 0;
    if (Preferences().set(std::string{corePrefix} + key, json::Value{text})) ScheduleSave();
    return 1;
}

extern "C" int32_t kesto_pref_flush(void) { return SaveNow() ? 1 : 0; }
