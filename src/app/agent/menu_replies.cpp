#include "app/agent/menu_replies.hpp"

#include "app/agent/reply_writer.hpp"
#include "json/value.hpp"

namespace app::rpc {

void MenuReplies::beginRead() {
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.read != read_; });
    ++read_;
}

const std::string* MenuReplies::written(std::string_view text) {
    auto found = entries_.find(text);
    if (found == entries_.end()) {
        Entry entry;
        if (base::Result<json::Value> parsed = json::parse(text)) entry.reply = ReplyWriter::written(*parsed);
        found = entries_.emplace(std::string{text}, std::move(entry)).first;
    }
    found->second.read = read_;
    return found->second.reply ? &*found->second.reply : nullptr;
}

} // namespace app::rpc
