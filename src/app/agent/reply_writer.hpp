// The writer of agent replies: minified JSON that opens with "ok": true, floats in plain decimal
// notation, and texts that are not valid UTF-8 written as arrays of their byte values.
#pragma once

#include "app/agent/rpc.hpp"
#include "ui/types.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace app::rpc {

class ReplyWriter {
public:
    // Opens the reply object with "ok": true.
    ReplyWriter();
    // A value in reply notation, whole: a built reply that carries its own "ok".
    static std::string written(const json::Value& value);
    // What `write` writes on a writer of its own, for `raw` to give again.
    template <typename Write>
    static std::string fragment(Write&& write) {
        ReplyWriter writer{Bare{}};
        std::forward<Write>(write)(writer);
        return writer.out_.take();
    }

    void key(std::string_view name) { out_.key(name); }
    void beginObject() { out_.beginObject(); }
    void endObject() { out_.endObject(); }
    void beginArray() { out_.beginArray(); }
    void endArray() { out_.endArray(); }

    void null() { out_.null(); }
    void boolean(bool value) { out_.boolean(value); }
    void integer(std::int64_t value) { out_.integer(value); }
    void unsignedInteger(std::uint64_t value) { out_.unsignedInteger(value); }
    void number(double value) { out_.plainDecimal(value); }
    void text(std::string_view text);
    // A key and its value, inside an object.
    void member(std::string_view name, std::string_view value) {
        key(name);
        text(value);
    }
    void memberNumber(std::string_view name, double value) {
        key(name);
        number(value);
    }
    void memberInteger(std::string_view name, std::int64_t value) {
        key(name);
        integer(value);
    }
    void memberUnsigned(std::string_view name, std::uint64_t value) {
        key(name);
        unsignedInteger(value);
    }
    void memberBoolean(std::string_view name, bool value) {
        key(name);
        boolean(value);
    }
    // A described record (json/record.hpp) as an object, or its members into the open object.
    template <typename T>
    void record(const T& value) {
        json::writeRecord(*this, value);
    }
    template <typename T>
    void members(const T& value) {
        json::writeMembers(*this, value);
    }
    // The record writer's calls for a float and a text: in reply notation, as `number` and `text`.
    void floating(double value) { number(value); }
    void string(std::string_view value) { text(value); }
    // 64-bit ids and revisions travel as decimal strings.
    void decimal(std::uint64_t value);
    // A parsed JSON value, its floats in plain decimal notation.
    void value(const json::Value& value);
    // A value already in reply notation, as `written` gives it.
    void raw(std::string_view replyJson) { out_.raw(replyJson); }
    // {"x","y","w","h"}, points.
    void rect(const ui::Rect& rect);

    template <typename T, typename Write>
    void optional(const std::optional<T>& value, Write&& write) {
        if (value) {
            write(*value);
        } else {
            null();
        }
    }

    // The value, or null.
    void optionalUnsigned(const std::optional<std::uint64_t>& value) {
        optional(value, [this](std::uint64_t v) { unsignedInteger(v); });
    }
    void optionalNumber(const std::optional<double>& value) {
        optional(value, [this](double v) { number(v); });
    }

    // Closes the reply object and hands its text over.
    std::string finish();

private:
    struct Bare {};
    explicit ReplyWriter(Bare) {}

    json::Writer out_;
};

// Releases the previous reply, runs `build` on a fresh writer and stores the text as the reply.
// Running out of memory leaves the reply buffer empty and answers the fixed out-of-memory reply.
template <typename Build>
const char* buildReply(Replies& replies, Build&& build) {
    releaseReply(replies);
    try {
        ReplyWriter writer;
        std::forward<Build>(build)(writer);
        return storeReply(replies, writer.finish());
    } catch (const std::bad_alloc&) {
        releaseReply(replies);
        return outOfMemoryReply.data();
    }
}

// Stores a built reply value, which carries its own "ok", as the reply, in reply notation.
const char* valueReply(Replies& replies, const json::Value& value);

} // namespace app::rpc
