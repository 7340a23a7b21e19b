// Test helpers: result matchers, hex bytes and the recorded venue replies of the fixtures.
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"

#include "support/fixtures.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace trading::test {

MATCHER_P(FailsWith, error, std::string{"fails with "} + std::string{base::errorName(error)}) {
    if (arg) {
        *result_listener << "succeeded";
        return false;
    }
    *result_listener << "failed with " << base::errorName(arg.error());
    return arg.error() == error;
}

MATCHER(Succeeds, "succeeds") {
    if (!arg) *result_listener << "failed with " << base::errorName(arg.error());
    return arg.has_value();
}

inline std::vector<std::uint8_t> bytesOfHex(std::string_view text) {
    if (text.starts_with("0x")) text.remove_prefix(2);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string{text.substr(i, 2)}, nullptr, 16)));
    return bytes;
}

inline json::Value parsed(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value) << text;
    return value ? std::move(*value) : json::Value{};
}

// The text of a recorded reply of the fixtures, or none when the file is missing.
using test_support::fixtureText;

inline std::optional<json::Value> sample(const std::string& relative) {
    const auto text = fixtureText(relative);
    if (!text) return std::nullopt;
    return parsed(*text);
}

#define QIV_FIXTURE_OR_FAIL(variable, path)                                                                  \
    const auto variable = ::trading::test::sample(path);                                                     \
    if (!variable) FAIL() << "a fixture is missing: " << path

} // namespace trading::test
