// The recorded replies, frames, vectors and reports of the outside services, kept in the
// repository under tests/fixtures (the folder the build names as QIV_FIXTURES_DIR). A missing file
// is a broken checkout: callers fail the test, never skip it.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

inline std::filesystem::path fixturePath(std::string_view relative) {
    return std::filesystem::path{QIV_FIXTURES_DIR} / relative;
}

inline std::optional<std::string> fixtureText(std::string_view relative) {
    std::ifstream file{fixturePath(relative), std::ios::binary};
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace test_support
