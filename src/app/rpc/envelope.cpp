#include "app/app.hpp"
#include "app/rpc/arguments.hpp"
#include "app/rpc/rpc.hpp"
#include "platform/kesto.h"

#include "json/write.hpp"

#include <new>

namespace app::rpc {
namespace {

using base::Error;

// Clears the agent-request flag on every way out of the dispatcher.
class AgentRequest {
public:
    explicit AgentRequest(Replies& replies) : replies_(replies) { replies_.agentRequest = true; }
    ~AgentRequest() { replies_.agentRequest = false; }
    AgentRequest(const AgentRequest&) = delete;
    AgentRequest& operator=(const AgentRequest&) = delete;

private:
    Replies& replies_;
};

void release(Replies& replies) {
    std::string{}.swap(replies.reply);
    replies.hasReply = false;
}

} // namespace

const char* storeReply(Replies& replies, std::string&& text) {
    replies.reply = std::move(text);
    replies.hasReply = true;
    return replies.reply.c_str();
}

const char* rpcError(Replies& replies, std::string_view errorText) {
    release(replies);
    try {
        json::Writer writer;
        writer.beginObject();
        writer.key("ok");
        writer.boolean(false);
        writer.key("error");
        writer.string(errorText);
        writer.endObject();
        return storeReply(replies, writer.take());
    } catch (const std::bad_alloc&) {
        release(replies);
        return outOfMemoryReply.data();
    }
}

base::Result<const char*> rpcDispatch(App& app, const json::Value& request) {
    const AgentRequest flag{app.rpc};
    TRY(jsonString(request, "method"));
    // The methods join this table as their features arrive.
    return base::fail(Error::UnknownMethod);
}

const char* handleRequest(App& app, std::string_view request) {
    if (request.size() > maxRequestBytes) return rpcError(app.rpc, base::errorName(Error::RequestTooLarge));
    const base::Result<json::Value> parsed = json::parse(request);
    if (!parsed) return rpcError(app.rpc, base::errorName(Error::MalformedJSON));
    const base::Result<const char*> reply = rpcDispatch(app, *parsed);
    if (reply) return *reply;
    app.globals.status.show(reply.error());
    kesto_redraw();
    return rpcError(app.rpc, base::errorName(reply.error()));
}

} // namespace app::rpc
