// The preferences store: one owner-only JSON file per suite in $XDG_CONFIG_HOME/qiv/, holding the
// native keys ("darkTheme", "commandHistory", ...) and the core's strings under "user." + key.
// The file is rewritten atomically, and only after a value actually changed.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kesto::preferences {

inline constexpr std::string_view defaultSuite = "ozz.qiv.dral-kesto.preferences";
inline constexpr std::size_t maxSuiteBytes = 255;
// Bounds of kesto_pref_read and kesto_pref_write.
inline constexpr std::size_t maxKeyCharacters = 128;
inline constexpr std::size_t maxValueBytes = 1'048'576;
// The file holds every value; it may not grow beyond this on reading.
inline constexpr std::size_t maxFileBytes = 64u << 20;

// The suite named by QIV_KESTO_PREFS_SUITE when it is not empty and at most 255 bytes long.
std::string suiteName(const char* environmentValue);

// The file name that stands for a suite: every byte outside [A-Za-z0-9_-], and a leading dot, is
// written as %XX, so that no suite name reaches outside the folder or names a hidden file.
std::string suiteFileName(std::string_view suite);

// Creates the folder and any missing parents with mode 0700.
base::Result<void> makeFolder(const std::filesystem::path& folder);

// $XDG_CONFIG_HOME/qiv when that is absolute, else $HOME/.config/qiv.
std::filesystem::path folder(const char* xdgConfigHome, const char* home);

class Store {
public:
    // Reads the suite's file. A missing file is an empty store; an unreadable one is kept aside
    // as "<file>.rejected-<seconds>" and the store starts empty, so nothing the user had is lost.
    static Store open(std::filesystem::path folder, std::string_view suite);

    const json::Value* find(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    // A stored string; an absent key, or one of another type, is none.
    std::optional<std::string_view> string(std::string_view key) const;

    // True when the stored value changed (and so a save is due).
    bool set(std::string_view key, json::Value value);

    bool dirty() const { return dirty_; }
    // Writes the file when a value changed since the last save; creates the folder (0700).
    base::Result<void> save();

    const std::filesystem::path& path() const { return path_; }
    // Set when open() found a file it could not read and kept it aside.
    const std::optional<std::filesystem::path>& rejectedCopy() const { return rejectedCopy_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path path_;
    std::map<std::string, json::Value, std::less<>> values_;
    std::optional<std::filesystem::path> rejectedCopy_;
    bool dirty_ = false;
};

// The core's keys: 1 to 128 characters of valid UTF-8.
bool validCoreKey(const char* key);

// The process's store, opened on first use from the environment.
Store& Preferences();
// Saves soon, after the frames and paints already waiting, or at once before the application exists.
void ScheduleSave();
// Saves now when anything changed; used when quitting. False when the write failed.
bool SaveNow();

} // namespace kesto::preferences
