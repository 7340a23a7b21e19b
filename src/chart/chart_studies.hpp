// Technical studies of a chart: what one study is (its kind and parameters), how it is read from
// the text users type and labelled, the bounded study list with its rules, and the study items of
// the workspace document ({"sma":{"period":20}}, {"vwap":{}}).
#pragma once

#include "base/result.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <boost/describe/class.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace chart::chart_studies {

using base::Error;
using base::Result;

inline constexpr std::uint64_t maxPeriod = 1'000'000;
inline constexpr double maxDeviations = 100;
inline constexpr std::size_t maxStudies = 16;
inline constexpr std::size_t maxLabelBytes = 96;
inline constexpr std::size_t maxFormatBytes = 2048;

struct Sma {
    std::uint64_t period = 20;
    friend bool operator==(const Sma&, const Sma&) = default;
};
struct Ema {
    std::uint64_t period = 20;
    friend bool operator==(const Ema&, const Ema&) = default;
};
struct Vwap {
    friend bool operator==(const Vwap&, const Vwap&) = default;
};
struct Bollinger {
    std::uint64_t period = 20;
    double deviations = 2.0;
    friend bool operator==(const Bollinger&, const Bollinger&) = default;
};
struct Rsi {
    std::uint64_t period = 14;
    friend bool operator==(const Rsi&, const Rsi&) = default;
};
struct Macd {
    std::uint64_t fast = 12;
    std::uint64_t slow = 26;
    std::uint64_t signal = 9;
    friend bool operator==(const Macd&, const Macd&) = default;
};
BOOST_DESCRIBE_STRUCT(Sma, (), (period))
BOOST_DESCRIBE_STRUCT(Ema, (), (period))
BOOST_DESCRIBE_STRUCT(Vwap, (), ())
BOOST_DESCRIBE_STRUCT(Bollinger, (), (period, deviations))
BOOST_DESCRIBE_STRUCT(Rsi, (), (period))
BOOST_DESCRIBE_STRUCT(Macd, (), (fast, slow, signal))

// The alternative's index is the tag: 0 sma, 1 ema, 2 vwap, 3 bollinger, 4 rsi, 5 macd.
// Equality is exact (same tag, equal parameters).
using Spec = std::variant<Sma, Ema, Vwap, Bollinger, Rsi, Macd>;

enum class Tag : std::uint8_t { sma, ema, vwap, bollinger, rsi, macd };
inline Tag tagOf(const Spec& spec) { return static_cast<Tag>(spec.index()); }
// "sma", "ema", "vwap", "bollinger", "rsi", "macd": the document's names.
std::string_view tagName(Tag tag);

// SMA 20, SMA 50, EMA 20, VWAP, BB 20 2, RSI 14, MACD 12 26 9: one per indicator flag of a chart.
inline constexpr std::size_t presetCount = 7;
extern const std::array<Spec, presetCount> presets;

// A study name (any ASCII case: sma, ema, rsi, vwap, bb, boll, bollinger, macd) and its argument
// text, tokens split at spaces and tabs. `UnknownStudy`, `UnexpectedStudyArgument`,
// `InvalidStudyPeriod`, `InvalidStudyDeviation`.
Result<Spec> parse(std::string_view name, std::string_view arguments);
// The default without a token; else an unsigned decimal ("+7", "1_000"), or `InvalidStudyPeriod`.
Result<std::uint64_t> parsePeriod(std::optional<std::string_view> token, std::uint64_t fallback);
// Periods in 1..1000000 (`InvalidStudyPeriod`), deviations finite in (0, 100]
// (`InvalidStudyDeviation`), periods checked first.
Result<void> validate(const Spec& spec);
// "SMA 20", "VWAP", "BB 20 2.5", "MACD 12 26 9"; at most 96 bytes.
std::string label(const Spec& spec);
// Two moving averages are one study only at equal periods; of every other kind a chart holds one.
bool sameStudy(const Spec& a, const Spec& b);

// At most sixteen studies in insertion order, which is the order of painting and labels.
class List {
public:
    std::span<const Spec> items() const { return {items_.data(), size_}; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Spec& operator[](std::size_t i) const { return items_[i]; }

    // Validity, then `StudyLimit`, then `DuplicateStudy`.
    Result<void> append(const Spec& spec);
    bool contains(const Spec& spec) const;
    void remove(std::size_t index);
    void set(std::size_t index, const Spec& spec) { items_[index] = spec; }
    // The labels joined by "; "; `NoSpaceLeft` past 2048 bytes.
    Result<std::string> format() const;

    // Builds a list checking every item in order as append does.
    static Result<List> of(std::span<const Spec> specs);

    friend bool operator==(const List& a, const List& b) { return std::ranges::equal(a.items(), b.items()); }

private:
    std::array<Spec, maxStudies> items_{};
    std::size_t size_ = 0;
};

// The studies prompt's text: "none" or nothing for no studies, else parts split at ";", "," and
// line feeds, each a name and its arguments. The first error ends the reading.
Result<List> parseList(std::string_view text);

// {"sma":{"period":20}}: the tag's name holding the parameters.
void writeSpec(json::Writer& writer, const Spec& spec);
// `UnknownStudy` for another shape or name; the record reader's errors for bad parameters.
Result<Spec> readSpec(const json::Value& value);
// {"items":[16 items],"len":n}: the inline array, unused items holding SMA 20.
void writeList(json::Writer& writer, const List& list);
// Reads and validates (`StudyLimit`, `DuplicateStudy`, the parameters' errors).
Result<List> readList(const json::Value& value);

} // namespace chart::chart_studies
