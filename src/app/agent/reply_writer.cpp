#include "app/agent/reply_writer.hpp"

#include "base/utf8.hpp"

namespace app::rpc {

ReplyWriter::ReplyWriter() {
    out_.beginObject();
    out_.key("ok");
    out_.boolean(true);
}

std::string ReplyWriter::written(const json::Value& value) {
    return fragment([&](ReplyWriter& writer) { writer.value(value); });
}

void ReplyWriter::text(std::string_view text) {
    if (base::utf8::valid(text)) {
        out_.string(text);
        return;
    }
    out_.beginArray();
    for (const char byte : text) out_.unsignedInteger(static_cast<unsigned char>(byte));
    out_.endArray();
}

void ReplyWriter::decimal(std::uint64_t value) { out_.string(std::to_string(value)); }

void ReplyWriter::value(const json::Value& value) {
    switch (value.kind()) {
    case json::Kind::null:
        null();
        return;
    case json::Kind::boolean:
        boolean(*value.asBool());
        return;
    case json::Kind::integer:
        integer(*value.asInteger());
        return;
    case json::Kind::floating:
        number(*value.asFloat());
        return;
    case json::Kind::numberText:
        out_.raw(value.asNumberText()->digits);
        return;
    case json::Kind::string:
        text(*value.asString());
        return;
    case json::Kind::array:
        beginArray();
        for (const json::Value& element : *value.asArray()) this->value(element);
        endArray();
        return;
    case json::Kind::object:
        beginObject();
        for (const json::Member& member : value.asObject()->members()) {
            key(member.key);
            this->value(member.value);
        }
        endObject();
        return;
    }
}

void ReplyWriter::rect(const ui::Rect& rect) {
    beginObject();
    key("x");
    number(rect.x);
    key("y");
    number(rect.y);
    key("w");
    number(rect.w);
    key("h");
    number(rect.h);
    endObject();
}

std::string ReplyWriter::finish() {
    out_.endObject();
    return out_.take();
}

const char* valueReply(Replies& replies, const json::Value& value) {
    releaseReply(replies);
    try {
        return storeReply(replies, ReplyWriter::written(value));
    } catch (const std::bad_alloc&) {
        releaseReply(replies);
        return outOfMemoryReply.data();
    }
}

} // namespace app::rpc
