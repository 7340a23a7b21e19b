// The recorded replies of the outside services, read where they lie (the folder the build names
// as QIV_SAMPLES_DIR); none when the folder or the file is absent, and the test then skips.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

inline std::optional<std::string> sampleText(std::string_view relative) {
    std::ifstream file{std::string{QIV_SAMPLES_DIR} + "/" + std::string{relative}, std::ios::binary};
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace test_support
