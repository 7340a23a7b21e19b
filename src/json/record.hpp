// The record-driven reader and writer: a struct or enum described with Boost.Describe is read
// from and written to JSON member by member, in declaration order.
//
//     struct Frame { double x = 0, y = 0; std::optional<std::string> title; };
//     BOOST_DESCRIBE_STRUCT(Frame, (), (x, y, title))
//
// Reading: unknown keys are ignored (unless `ignoreUnknown` is off: `UnknownField`); a key given
// twice is `DuplicateField`; a missing member keeps its default, except the members a record
// names in `static constexpr std::string_view requiredMembers[]` (`MissingField`). Enums are their
// tag names, the member's number also being taken (`InvalidEnumTag` otherwise). A value of the
// wrong kind is `UnexpectedToken`; an integer out of the member's range is `Overflow`.
// Writing: integers as JSON integers, floats as the writer writes them (`Writer` in exponent
// notation), enums as tag names, empty optionals as null, vectors, arrays and spans as arrays,
// records as objects.
// Any writer with `Writer`'s calls will do, so a format with its own float and text notation
// writes records through the same code.
#pragma once

#include "json/value.hpp"
#include "json/write.hpp"

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace json {

struct ReadOptions {
    bool ignoreUnknown = true;
};

template <typename T>
Result<T> readRecord(const Value& value, ReadOptions options = {});
template <typename T>
Result<T> readRecordText(std::string_view text, ReadOptions options = {});
template <typename Out, typename T>
void writeRecord(Out& writer, const T& record);
// The record's members, keys and values, into an object the writer has open.
template <typename Out, typename T>
void writeMembers(Out& writer, const T& record);
template <typename T>
std::string writeRecordText(const T& record, Layout layout = Layout::compact);

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};
template <typename T>
struct IsArray : std::false_type {};
template <typename T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
// A span of elements is written as an array; it cannot be read into.
template <typename T>
struct IsSpan : std::false_type {};
template <typename T, std::size_t N>
struct IsSpan<std::span<T, N>> : std::true_type {};

template <typename T>
concept DescribedRecord = boost::describe::has_describe_members<T>::value;
template <typename T>
concept DescribedEnum = boost::describe::has_describe_enumerators<T>::value;

template <typename T>
concept HasRequired = requires { T::requiredMembers; };

template <typename T>
Result<void> readInto(const Value& value, T& out, const ReadOptions& options);
template <typename Out, DescribedRecord T>
void writeMembers(Out& writer, const T& record);

template <typename T>
Result<void> readInteger(const Value& value, T& out) {
    if (const auto* i = value.asInteger()) {
        if constexpr (std::is_signed_v<T>) {
            if (*i < std::numeric_limits<T>::min() || *i > std::numeric_limits<T>::max())
                return base::fail(Error::Overflow);
        } else {
            if (*i < 0 || static_cast<std::uint64_t>(*i) > std::numeric_limits<T>::max())
                return base::fail(Error::Overflow);
        }
        out = static_cast<T>(*i);
        return {};
    }
    if (const auto* text = value.asNumberText()) {
        // Only an unsigned 64-bit member can hold what a signed 64-bit integer cannot.
        if constexpr (std::is_same_v<T, std::uint64_t>) {
            T parsed = 0;
            const auto& d = text->digits;
            const auto [end, error] = std::from_chars(d.data(), d.data() + d.size(), parsed);
            if (error == std::errc{} && end == d.data() + d.size()) {
                out = parsed;
                return {};
            }
        }
        return base::fail(Error::Overflow);
    }
    if (const auto* f = value.asFloat()) {
        // A float that is a whole number within range is taken, as the reader always has.
        if (std::trunc(*f) != *f) return base::fail(Error::InvalidNumber);
        if (*f < static_cast<double>(std::numeric_limits<T>::min()) ||
            *f > static_cast<double>(std::numeric_limits<T>::max()))
            return base::fail(Error::Overflow);
        out = static_cast<T>(*f);
        return {};
    }
    return base::fail(Error::UnexpectedToken);
}

template <DescribedEnum T>
Result<void> readEnum(const Value& value, T& out) {
    if (const std::string* tag = value.asString()) {
        bool found = false;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) {
            if (!found && *tag == d.name) {
                out = d.value;
                found = true;
            }
        });
        if (found) return {};
        // A string of digits names the member's number.
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(tag->data(), tag->data() + tag->size(), number);
        if (tag->empty() || error != std::errc{} || end != tag->data() + tag->size())
            return base::fail(Error::InvalidEnumTag);
        return readEnum(Value{number}, out);
    }
    if (const auto* number = value.asInteger()) {
        bool found = false;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) {
            if (!found && static_cast<std::int64_t>(d.value) == *number) {
                out = d.value;
                found = true;
            }
        });
        if (found) return {};
        return base::fail(Error::InvalidEnumTag);
    }
    return base::fail(Error::UnexpectedToken);
}

template <DescribedRecord T>
Result<void> readObject(const Value& value, T& out, const ReadOptions& options) {
    const Object* object = value.asObject();
    if (!object) return base::fail(Error::UnexpectedToken);
    if (object->hasDuplicateKeys()) return base::fail(Error::DuplicateField);

    if (!options.ignoreUnknown) {
        for (const Member& member : object->members()) {
            bool known = false;
            boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
                [&](auto d) { known = known || member.key == d.name; });
            if (!known) return base::fail(Error::UnknownField);
        }
    }
    if constexpr (HasRequired<T>) {
        for (const std::string_view name : T::requiredMembers)
            if (!object->find(name)) return base::fail(Error::MissingField);
    }

    Error failure = Error::none;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto d) {
        if (failure != Error::none) return;
        if (const Value* member = object->find(d.name)) {
            if (Result<void> read = readInto(*member, out.*d.pointer, options); !read) failure = read.error();
        }
    });
    if (failure != Error::none) return base::fail(failure);
    return {};
}

template <typename T>
Result<void> readInto(const Value& value, T& out, const ReadOptions& options) {
    if constexpr (IsOptional<T>::value) {
        if (value.isNull()) {
            out.reset();
            return {};
        }
        typename T::value_type inner{};
        TRY(readInto(value, inner, options));
        out = std::move(inner);
        return {};
    } else if constexpr (std::is_same_v<T, bool>) {
        const bool* b = value.asBool();
        if (!b) return base::fail(Error::UnexpectedToken);
        out = *b;
        return {};
    } else if constexpr (std::is_integral_v<T>) {
        return readInteger(value, out);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (const auto* i = value.asInteger()) {
            out = static_cast<T>(*i);
        } else if (const auto* f = value.asFloat()) {
            out = static_cast<T>(*f);
        } else if (const auto* text = value.asNumberText()) {
            double parsed = 0;
            const auto& d = text->digits;
            std::from_chars(d.data(), d.data() + d.size(), parsed);
            out = static_cast<T>(parsed);
        } else {
            return base::fail(Error::UnexpectedToken);
        }
        return {};
    } else if constexpr (std::is_same_v<T, std::string>) {
        const std::string* s = value.asString();
        if (!s) return base::fail(Error::UnexpectedToken);
        out = *s;
        return {};
    } else if constexpr (std::is_same_v<T, Value>) {
        out = value;
        return {};
    } else if constexpr (IsVector<T>::value) {
        const Array* array = value.asArray();
        if (!array) return base::fail(Error::UnexpectedToken);
        out.clear();
        out.reserve(array->size());
        for (const Value& element : *array) {
            typename T::value_type item{};
            TRY(readInto(element, item, options));
            out.push_back(std::move(item));
        }
        return {};
    } else if constexpr (IsArray<T>::value) {
        const Array* array = value.asArray();
        if (!array) return base::fail(Error::UnexpectedToken);
        if (array->size() != out.size()) return base::fail(Error::UnexpectedToken);
        for (std::size_t i = 0; i < out.size(); ++i) TRY(readInto((*array)[i], out[i], options));
        return {};
    } else if constexpr (DescribedEnum<T>) {
        return readEnum(value, out);
    } else if constexpr (DescribedRecord<T>) {
        return readObject(value, out, options);
    } else {
        static_assert(sizeof(T) == 0, "this member type has no JSON form");
    }
}

template <typename Out, typename T>
void writeValue(Out& writer, const T& value) {
    if constexpr (IsOptional<T>::value) {
        if (value) {
            writeValue(writer, *value);
        } else {
            writer.null();
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        writer.boolean(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        writer.integer(value);
    } else if constexpr (std::is_integral_v<T>) {
        writer.unsignedInteger(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        writer.floating(value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        writer.string(value);
    } else if constexpr (std::is_same_v<T, Value>) {
        writer.value(value);
    } else if constexpr (IsVector<T>::value || IsArray<T>::value || IsSpan<T>::value) {
        writer.beginArray();
        for (const auto& element : value) writeValue(writer, element);
        writer.endArray();
    } else if constexpr (DescribedEnum<T>) {
        const char* tag = nullptr;
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) {
            if (!tag && value == d.value) tag = d.name;
        });
        if (tag) {
            writer.string(tag);
        } else {
            writer.integer(static_cast<std::int64_t>(value));
        }
    } else if constexpr (DescribedRecord<T>) {
        writer.beginObject();
        writeMembers(writer, value);
        writer.endObject();
    } else {
        static_assert(sizeof(T) == 0, "this member type has no JSON form");
    }
}

template <typename Out, DescribedRecord T>
void writeMembers(Out& writer, const T& record) {
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto d) {
        writer.key(d.name);
        writeValue(writer, record.*d.pointer);
    });
}

} // namespace detail

template <typename T>
Result<T> readRecord(const Value& value, ReadOptions options) {
    T record{};
    TRY(detail::readInto(value, record, options));
    return record;
}

template <typename T>
Result<T> readRecordText(std::string_view text, ReadOptions options) {
    const Value value = TRY(parse(text));
    return readRecord<T>(value, options);
}

template <typename Out, typename T>
void writeRecord(Out& writer, const T& record) {
    detail::writeValue(writer, record);
}

template <typename Out, typename T>
void writeMembers(Out& writer, const T& record) {
    detail::writeMembers(writer, record);
}

template <typename T>
std::string writeRecordText(const T& record, Layout layout) {
    Writer writer{layout};
    writeRecord(writer, record);
    return writer.take();
}

// The tag name of a described enum value, or "" when it has none.
template <detail::DescribedEnum T>
std::string_view tagName(T value) {
    std::string_view tag;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<T>>([&](auto d) {
        if (tag.empty() && value == d.value) tag = d.name;
    });
    return tag;
}

} // namespace json
