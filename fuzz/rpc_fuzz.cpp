// Agent requests: one per line, answered by a started application over the recording native
// layer, each input with a fresh application. Every reply is one line of JSON: an object whose
// "ok" is true, or false with the reason as a non-empty "error" text, which is an error name
// whenever the request is refused before a method runs.
#include "app/agent/rpc.hpp"
#include "app/shell/app.hpp"
#include "app/shell/exports.hpp"
#include "app/shell/lifecycle.hpp"
#include "check.hpp"
#include "support/recording_kesto.hpp"

#include <memory>

namespace {

void checkReply(std::string_view request, std::string_view reply) {
    fuzz::require(!reply.contains('\n'), "a reply of more than one line");
    const base::Result<json::Value> parsed = json::parse(reply);
    fuzz::require(parsed && parsed->isObject(), "a reply that is no JSON object");
    const json::Value* ok = parsed->find("ok");
    fuzz::require(ok && ok->asBool(), "a reply without ok");
    if (*ok->asBool()) return;
    const json::Value* error = parsed->find("error");
    fuzz::require(error && error->asString() && !error->asString()->empty(), "a failure without its reason");
    if (!json::parse(request) || request.size() > app::rpc::maxRequestBytes)
        fuzz::require(base::errorFromName(*error->asString()).has_value(),
                      "a refused request without an error name");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    recording_kesto::reset();
    auto app = std::make_unique<app::App>();
    app->clock = {[] { return std::int64_t{1'700'000'000}; }, [] { return 100.0; }};
    fuzz::require(app::lifecycle::startUp(*app, {}).has_value(), "the application does not start");
    app::exports::install(app.get());
    app->session.nativeReady = true;

    std::string_view rest = fuzz::text(data, size);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        checkReply(line, app::rpc::handleRequest(*app, line));
    }
    app::exports::install(nullptr);
    return 0;
}
