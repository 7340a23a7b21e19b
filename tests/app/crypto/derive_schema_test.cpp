// The Derive requests the order path sends, checked against the venue's published v3 request
// schemas: required members present, no member the schema does not declare, and every value of
// a declared type and enumeration.
#include "trading_fixture.hpp"

#include "app/crypto/panes/actions.hpp"
#include "app/crypto/reconcile.hpp"

#include "support/fixtures.hpp"

namespace {

namespace crypto = app::crypto::crypto;
using trading::order_journal::IntentPhase;

const json::Value* resolve(const json::Value& root, const json::Value& schema) {
    const std::string_view ref = json::memberText(schema, "$ref");
    if (ref.empty()) return &schema;
    const json::Value* at = &root;
    std::size_t start = 2; // after "#/"
    while (start <= ref.size()) {
        const std::size_t slash = std::min(ref.find('/', start), ref.size());
        at = at->find(ref.substr(start, slash - start));
        if (at == nullptr) return nullptr;
        start = slash + 1;
    }
    return at;
}

bool ofType(const json::Value& value, std::string_view type) {
    if (type == "string") return value.isString();
    if (type == "integer") return value.asInteger() != nullptr || value.asNumberText() != nullptr;
    if (type == "boolean") return value.asBool() != nullptr;
    if (type == "null") return value.isNull();
    if (type == "object") return value.isObject();
    return false;
}

// Every problem of `value` against `schema`, as texts naming the member.
void check(const json::Value& root, const json::Value& schemaRef, const json::Value& value,
           const std::string& at, std::vector<std::string>& problems) {
    const json::Value* schema = resolve(root, schemaRef);
    if (schema == nullptr) return problems.push_back(at + ": unresolved schema");
    if (const json::Array* any = json::memberOrNull(*schema, "anyOf").asArray()) {
        for (const json::Value& option : *any) {
            std::vector<std::string> local;
            check(root, option, value, at, local);
            if (local.empty()) return;
        }
        return problems.push_back(at + ": matches no alternative");
    }
    const json::Value& type = json::memberOrNull(*schema, "type");
    if (const auto* one = type.asString(); one != nullptr && !ofType(value, *one))
        problems.push_back(at + ": not " + *one);
    if (const json::Array* many = type.asArray()) {
        const bool fits = std::any_of(many->begin(), many->end(), [&](const json::Value& t) {
            return t.isString() && ofType(value, *t.asString());
        });
        if (!fits) problems.push_back(at + ": of no listed type");
    }
    if (const json::Array* choices = json::memberOrNull(*schema, "enum").asArray())
        if (std::find(choices->begin(), choices->end(), value) == choices->end())
            problems.push_back(at + ": not listed");
    const json::Value& properties = json::memberOrNull(*schema, "properties");
    if (!properties.isObject() || !value.isObject()) return;
    if (const json::Array* required = json::memberOrNull(*schema, "required").asArray())
        for (const json::Value& key : *required)
            if (value.find(*key.asString()) == nullptr)
                problems.push_back(at + "." + *key.asString() + ": missing");
    for (const auto& member : value.asObject()->members()) {
        const json::Value* property = properties.find(member.key);
        if (property == nullptr)
            problems.push_back(at + "." + member.key + ": not declared");
        else
            check(root, *property, member.value, at + "." + member.key, problems);
    }
}

class DeriveSchema : public crypto_fixture::Trading {
protected:
    void SetUp() override {
        Trading::SetUp();
        const auto text = test_support::fixtureText("derive/v3_openapi_subset.json");
        if (!text) FAIL() << "the published schemas are missing from the fixtures";
        api = *json::parse(*text);
        useDerive();
    }

    std::vector<std::string> problems(const recording_kesto::Call& request) {
        const json::Value& body = json::memberOrNull(
            json::memberOrNull(
                json::memberOrNull(json::memberOrNull(*api.find("paths"), request.text), "post"),
                "requestBody"),
            "content");
        const json::Value& schema =
            json::memberOrNull(json::memberOrNull(body, "application/json"), "schema");
        std::vector<std::string> found;
        if (schema.isNull())
            found.push_back(request.text + ": no schema");
        else
            check(api, schema, *json::parse(request.text2), request.text, found);
        return found;
    }

    json::Value api;
};

TEST_F(DeriveSchema, OrderCancelAndQueriesFitTheVenueSchemas) {
    std::vector<recording_kesto::Call> sent;
    ASSERT_TRUE(crypto::review(c()));
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    sent.push_back(lastRequest());
    ASSERT_TRUE(crypto::reconcile(c()));
    sent.push_back(lastRequest());
    (void)intent().venue_order_id.set("5c8d4b0e-9c5c-4b69-8f5a-2d8b1f0a7e31");
    ASSERT_TRUE(crypto::reconcile(c()));
    sent.push_back(lastRequest());

    intent().phase = IntentPhase::resolved;
    c().portfolio.open_orders = *json::parse(
        R"([{"order_id":"5c8d4b0e-9c5c-4b69-8f5a-2d8b1f0a7e31","subaccount_id":30769,"instrument_name":"ETH-PERP"}])");
    ASSERT_TRUE(crypto::reviewDeriveCancel(application, "5c8d4b0e-9c5c-4b69-8f5a-2d8b1f0a7e31"));
    ASSERT_TRUE(crypto::submit(c(), reviewId(), crypto::Origin::user));
    sent.push_back(lastRequest());

    const std::vector<std::string> paths = {"/private/order", "/private/get_order_history",
                                            "/private/get_order", "/private/cancel"};
    ASSERT_EQ(sent.size(), paths.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].text, paths[i]);
        EXPECT_EQ(problems(sent[i]), std::vector<std::string>{}) << sent[i].text2;
    }
}

} // namespace
