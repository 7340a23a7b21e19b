// The PDF text of House reports as the platform's reader module gives it: every page in raw order,
// the pages joined as they come.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace congress::testing {

// None when the file is not a readable PDF.
std::optional<std::string> extractPdfText(const std::filesystem::path& path);

} // namespace congress::testing
