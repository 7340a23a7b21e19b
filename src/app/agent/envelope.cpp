#include "app/agent/rpc.hpp"
#include "app/shell/app.hpp"
#include "boundary/kesto.h"

#include "json/write.hpp"

#include <new>

namespace app::rpc {

using base::Error;

void releaseReply(Replies& replies) {
    std::string{}.swap(replies.reply);
    replies.hasReply = false;
}

const char* storeReply(Replies& replies, std::string&& text) {
    replies.reply = std::move(text);
    replies.hasReply = true;
    return replies.reply.c_str();
}

const char* rpcError(Replies& replies, std::string_view errorText) {
    releaseReply(replies);
    try {
        json::Writer writer;
        writer.beginObject();
        writer.key("ok");
        writer.boolean(false);
        writer.member("error", errorText);
        writer.endObject();
        return storeReply(replies, writer.take());
    } catch (const std::bad_alloc&) {
        releaseReply(replies);
        return outOfMemoryReply.data();
    }
}

const char* handleRequest(App& app, std::string_view request) {
    if (request.size() > maxRequestBytes) return rpcError(app.rpc, base::errorName(Error::RequestTooLarge));
    const base::Result<json::Value> parsed = json::parse(request);
    if (!parsed) return rpcError(app.rpc, base::errorName(Error::MalformedJSON));
    const base::Result<const char*> reply = [&]() -> base::Result<const char*> {
        try {
            return rpcDispatch(app, *parsed);
        } catch (const std::bad_alloc&) {
            // A method's own lists could not grow; what it changed before stays.
            return base::fail(Error::OutOfMemory);
        }
    }();
    if (reply) return *reply;
    app.status.show(reply.error());
    kesto_redraw();
    return rpcError(app.rpc, base::errorName(reply.error()));
}

} // namespace app::rpc
