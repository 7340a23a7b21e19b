#include "chart/chart_studies.hpp"

#include "base/ascii.hpp"
#include "json/record.hpp"

#include <charconv>
#include <cmath>
#include <vector>

namespace chart::chart_studies {
namespace {

constexpr std::array<std::string_view, 6> tagNames = {"sma", "ema", "vwap", "bollinger", "rsi", "macd"};
constexpr std::string_view tokenSeparators = " \t";
constexpr std::string_view listSeparators = ";,\n";
constexpr std::string_view listBlanks = " \t\r\n";
constexpr std::string_view partBlanks = " \t\r";

using base::ascii::equalsIgnoringCase;
using base::ascii::trim;

std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t start = text.find_first_not_of(tokenSeparators);
        if (start == std::string_view::npos) return out;
        text.remove_prefix(start);
        const std::size_t end = std::min(text.find_first_of(tokenSeparators), text.size());
        out.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
}

bool validPeriod(std::uint64_t period) { return period >= 1 && period <= maxPeriod; }

Result<double> parseDeviations(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (token.empty() || error != std::errc{} || end != token.data() + token.size())
        return base::fail(Error::InvalidStudyDeviation);
    return value;
}

// The shortest text that reads back to the value, without an exponent: 2 and 2.5.
std::string plainNumber(double value) {
    std::array<char, 512> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc{}) return "—";
    return {buffer.data(), end};
}

template <typename T>
void writePayload(json::Writer& writer, const T& payload) {
    json::writeRecord(writer, payload);
}

} // namespace

const std::array<Spec, presetCount> presets = {
    Sma{20}, Sma{50}, Ema{20}, Vwap{}, Bollinger{20, 2.0}, Rsi{14}, Macd{12, 26, 9},
};

std::string_view tagName(Tag tag) { return tagNames[static_cast<std::size_t>(tag)]; }

Result<std::uint64_t> parsePeriod(std::optional<std::string_view> token, std::uint64_t fallback) {
    if (!token) return fallback;
    const std::optional<std::uint64_t> value = json::integer(json::Value{*token});
    if (!value) return base::fail(Error::InvalidStudyPeriod);
    return *value;
}

Result<Spec> parse(std::string_view name, std::string_view arguments) {
    const std::vector<std::string_view> words = tokens(arguments);
    std::size_t used = 0;
    auto next = [&]() -> std::optional<std::string_view> {
        if (used >= words.size()) return std::nullopt;
        return words[used++];
    };

    Spec spec;
    if (equalsIgnoringCase(name, "sma")) {
        spec = Sma{TRY(parsePeriod(next(), 20))};
    } else if (equalsIgnoringCase(name, "ema")) {
        spec = Ema{TRY(parsePeriod(next(), 20))};
    } else if (equalsIgnoringCase(name, "rsi")) {
        spec = Rsi{TRY(parsePeriod(next(), 14))};
    } else if (equalsIgnoringCase(name, "vwap")) {
        spec = Vwap{};
    } else if (equalsIgnoringCase(name, "bb") || equalsIgnoringCase(name, "boll") ||
               equalsIgnoringCase(name, "bollinger")) {
        Bollinger bands;
        bands.period = TRY(parsePeriod(next(), 20));
        if (const auto token = next()) bands.deviations = TRY(parseDeviations(*token));
        spec = bands;
    } else if (equalsIgnoringCase(name, "macd")) {
        Macd macd;
        macd.fast = TRY(parsePeriod(next(), 12));
        macd.slow = TRY(parsePeriod(next(), 26));
        macd.signal = TRY(parsePeriod(next(), 9));
        spec = macd;
    } else {
        return base::fail(Error::UnknownStudy);
    }
    if (used < words.size()) return base::fail(Error::UnexpectedStudyArgument);
    TRY(validate(spec));
    return spec;
}

Result<void> validate(const Spec& spec) {
    const bool periods = std::visit(
        [](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Vwap>)
                return true;
            else if constexpr (std::is_same_v<T, Macd>)
                return validPeriod(s.fast) && validPeriod(s.slow) && validPeriod(s.signal);
            else
                return validPeriod(s.period);
        },
        spec);
    if (!periods) return base::fail(Error::InvalidStudyPeriod);
    if (const auto* bands = std::get_if<Bollinger>(&spec)) {
        if (!std::isfinite(bands->deviations) || bands->deviations <= 0 || bands->deviations > maxDeviations)
            return base::fail(Error::InvalidStudyDeviation);
    }
    return {};
}

std::string label(const Spec& spec) {
    const std::string text = std::visit(
        [](const auto& s) -> std::string {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Sma>)
                return "SMA " + std::to_string(s.period);
            else if constexpr (std::is_same_v<T, Ema>)
                return "EMA " + std::to_string(s.period);
            else if constexpr (std::is_same_v<T, Vwap>)
                return "VWAP";
            else if constexpr (std::is_same_v<T, Bollinger>)
                return "BB " + std::to_string(s.period) + " " + plainNumber(s.deviations);
            else if constexpr (std::is_same_v<T, Rsi>)
                return "RSI " + std::to_string(s.period);
            else
                return "MACD " + std::to_string(s.fast) + " " + std::to_string(s.slow) + " " +
                       std::to_string(s.signal);
        },
        spec);
    return std::string{text.substr(0, maxLabelBytes)};
}

bool sameStudy(const Spec& a, const Spec& b) {
    if (a.index() != b.index()) return false;
    if (const auto* sma = std::get_if<Sma>(&a)) return sma->period == std::get<Sma>(b).period;
    if (const auto* ema = std::get_if<Ema>(&a)) return ema->period == std::get<Ema>(b).period;
    return true;
}

Result<void> List::append(const Spec& spec) {
    TRY(validate(spec));
    if (size_ == maxStudies) return base::fail(Error::StudyLimit);
    for (const Spec& held : items())
        if (sameStudy(held, spec)) return base::fail(Error::DuplicateStudy);
    items_[size_++] = spec;
    return {};
}

bool List::contains(const Spec& spec) const { return std::ranges::find(items(), spec) != items().end(); }

void List::remove(std::size_t index) {
    if (index >= size_) return;
    std::shift_left(items_.begin() + static_cast<std::ptrdiff_t>(index),
                    items_.begin() + static_cast<std::ptrdiff_t>(size_), 1);
    items_[--size_] = Spec{};
}

Result<std::string> List::format() const {
    std::string text;
    for (std::size_t i = 0; i < size_; ++i) {
        if (i > 0) text += "; ";
        text += label(items_[i]);
        if (text.size() > maxFormatBytes) return base::fail(Error::NoSpaceLeft);
    }
    return text;
}

Result<List> List::of(std::span<const Spec> specs) {
    if (specs.size() > maxStudies) {
        // The first sixteen are still checked, so a bad one is named before the count.
        TRY(of(specs.first(maxStudies)));
        return base::fail(Error::StudyLimit);
    }
    List list;
    for (const Spec& spec : specs) TRY(list.append(spec));
    return list;
}

Result<List> parseList(std::string_view text) {
    text = trim(text, listBlanks);
    List list;
    if (text.empty() || equalsIgnoringCase(text, "none")) return list;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of(listSeparators), text.size());
        const std::string_view part = trim(text.substr(0, end), partBlanks);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (part.empty()) continue;
        const std::size_t nameEnd = std::min(part.find_first_of(tokenSeparators), part.size());
        TRY(list.append(TRY(parse(part.substr(0, nameEnd), part.substr(nameEnd)))));
    }
    return list;
}

void writeSpec(json::Writer& writer, const Spec& spec) {
    writer.beginObject();
    writer.key(tagName(tagOf(spec)));
    std::visit([&](const auto& payload) { writePayload(writer, payload); }, spec);
    writer.endObject();
}

Result<Spec> readSpec(const json::Value& value) {
    const json::Object* object = value.asObject();
    if (!object || object->size() != 1) return base::fail(Error::UnknownStudy);
    const json::Member& member = object->members().front();
    Result<Spec> spec = base::fail(Error::UnknownStudy);
    boost::mp11::mp_for_each<boost::mp11::mp_iota_c<std::variant_size_v<Spec>>>([&](auto index) {
        if (member.key != tagNames[index]) return;
        using Payload = std::variant_alternative_t<index, Spec>;
        Result<Payload> payload = json::readRecord<Payload>(member.value);
        spec =
            payload ? Result<Spec>{Spec{std::in_place_index<index>, *payload}} : base::fail(payload.error());
    });
    return spec;
}

void writeList(json::Writer& writer, const List& list) {
    writer.beginObject();
    writer.key("items");
    writer.beginArray();
    for (std::size_t i = 0; i < maxStudies; ++i) writeSpec(writer, i < list.size() ? list[i] : Spec{});
    writer.endArray();
    writer.key("len");
    writer.unsignedInteger(list.size());
    writer.endObject();
}

Result<List> readList(const json::Value& value) {
    const json::Value* items = value.find("items");
    const json::Value* length = value.find("len");
    const json::Array* array = items ? items->asArray() : nullptr;
    const std::optional<std::uint64_t> count = length ? json::integer(*length) : std::nullopt;
    if (!array || !count || length->isString()) return base::fail(Error::UnexpectedToken);
    if (*count > maxStudies) return base::fail(Error::StudyLimit);
    if (*count > array->size()) return base::fail(Error::MissingField);
    std::vector<Spec> specs;
    specs.reserve(*count);
    for (std::size_t i = 0; i < *count; ++i) specs.push_back(TRY(readSpec((*array)[i])));
    return List::of(specs);
}

} // namespace chart::chart_studies
