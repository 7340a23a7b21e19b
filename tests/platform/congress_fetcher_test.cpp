// The disclosure fetcher over the real Qt transport against the loopback stand-in, which serves the
// official hosts with a certificate the test trusts through SSL_CERT_FILE.
#include "boundary/kesto.h"
#include "platform/congress_core.hpp"
#include "platform/congress_transport/fetcher.hpp"
#include "platform/congress_transport/pdf_text.hpp"
#include "platform/standin.hpp"

#include "base/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <QUrl>

#include <filesystem>
#include <string>

namespace {

using namespace kesto::congress_transport;
using congress_test::Answer;
using transport_test::Text;
using transport_test::WaitFor;

constexpr std::string_view house = "disclosures-clerk.house.gov";
constexpr std::string_view senate = "efdsearch.senate.gov";
constexpr std::int32_t bodyKind = static_cast<std::int32_t>(ReplyKind::body);
constexpr std::int32_t failureKind = static_cast<std::int32_t>(ReplyKind::failure);

std::string url(std::string_view host, std::string_view path) {
    return "https://" + std::string{host} + std::string{path};
}

std::string encoded(std::string_view text) {
    return QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(text.data(), qsizetype(text.size()))))
        .toStdString();
}

std::string header(const json::Value& record, std::string_view name) {
    const json::Value* headers = record.find("headers");
    return headers == nullptr ? std::string{} : Text(*headers, name);
}

class CongressFetcher : public ::testing::Test {
protected:
    void SetUp() override {
        if (!transport_test::Standin::NodeInstalled())
            GTEST_SKIP() << "the stand-in needs Node.js, which is not installed";
        standin_ = transport_test::Standin::Start({"congress"});
        ASSERT_NE(standin_, nullptr)
            << "the stand-in did not start (run scripts/setup --e2e for its packages)";
        standin_->reset();
        congress_test::answers().clear();
        congress_test::onAnswer() = nullptr;
    }
    void TearDown() override {
        kesto_congress_cancel();
        congress_test::onAnswer() = nullptr;
    }

    void get(const std::string& target, std::uint64_t token, bool pdf = false,
             const char* referer = nullptr) {
        kesto_congress_request("GET", target.c_str(), nullptr, referer, pdf ? 1 : 0, token);
    }
    void post(const std::string& target, const char* form, std::uint64_t token) {
        kesto_congress_request("POST", target.c_str(), form, nullptr, 0, token);
    }

    // The answer for `token` once it came; fails the test when none came.
    Answer answerOf(std::uint64_t token) {
        const auto find = [token] {
            return std::ranges::find(congress_test::answers(), token, &Answer::token);
        };
        EXPECT_TRUE(WaitFor([&] { return find() != congress_test::answers().end(); }))
            << "no answer for " << token;
        return find() == congress_test::answers().end() ? Answer{} : *find();
    }

    std::vector<json::Value> requests(std::string_view host = {}) const {
        return standin_->recordsOf("requests", host);
    }

    // A file the stand-in can serve from the temporary folder.
    std::string served(const std::string& bytes, std::string_view type = "application/pdf") {
        const std::filesystem::path file = folder_.path() / ("served-" + std::to_string(++files_));
        EXPECT_TRUE(base::files::writeAtomic(file, bytes));
        return url(house, "/file?path=" + encoded(std::filesystem::canonical(file).string()) +
                              "&type=" + encoded(type));
    }

    transport_test::Standin* standin_ = nullptr;
    test_support::TempDir folder_;
    int files_ = 0;
};

TEST_F(CongressFetcher, SendsTheRequestAsAskedAndAnswersWithTheBody) {
    get(url(senate, "/echo"), 1, false, "https://efdsearch.senate.gov/search/");
    const Answer answer = answerOf(1);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.kind, bodyKind);
    const auto sent = requests(senate);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Text(sent[0], "via"), "proxy");
    EXPECT_EQ(Text(sent[0], "method"), "GET");
    EXPECT_EQ(header(sent[0], "user-agent"), "qiv/" QIV_VERSION_TEXT " (STOCK Act disclosure reader)");
    EXPECT_EQ(header(sent[0], "referer"), "https://efdsearch.senate.gov/search/");
    EXPECT_NE(answer.bytes.find("\"method\":\"GET\""), std::string::npos) << answer.bytes;
}

TEST_F(CongressFetcher, PostsTheSearchFormWithItsTokenInTheHeader) {
    post(url(senate, "/search/report/data/"), "start=0&csrfmiddlewaretoken=a%2Bb+c", 2);
    EXPECT_EQ(answerOf(2).status, 200);
    const auto sent = requests(senate);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Text(sent[0], "method"), "POST");
    EXPECT_EQ(Text(sent[0], "body"), "start=0&csrfmiddlewaretoken=a%2Bb+c");
    EXPECT_EQ(header(sent[0], "content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(header(sent[0], "x-csrftoken"), "a+b c");
}

TEST_F(CongressFetcher, PassesStatusesThroughByKind) {
    const struct {
        int status;
        bool pdf;
        std::int32_t kind;
    } cases[] = {
        {404, false, bodyKind}, {503, false, bodyKind}, {404, true, failureKind}, {500, true, failureKind}};
    std::uint64_t token = 10;
    for (const auto& [status, pdf, kind] : cases) {
        get(url(house, "/status/" + std::to_string(status)), ++token, pdf);
        const Answer answer = answerOf(token);
        EXPECT_EQ(answer.status, status);
        EXPECT_EQ(answer.kind, kind);
        EXPECT_EQ(answer.bytes, "status " + std::to_string(status));
    }
}

TEST_F(CongressFetcher, AnswersInvalidRequestsBeforeReturning) {
    const struct {
        const char* method;
        std::string target;
        const char* referer;
        int pdf;
    } cases[] = {
        {"GET", "http://disclosures-clerk.house.gov/echo", nullptr, 1},
        {"GET", "https://user@disclosures-clerk.house.gov/echo", nullptr, 0},
        {"GET", "https://disclosures-clerk.house.gov:8443/echo", nullptr, 1},
        {"GET", "https://disclosures-clerk.house.gov/echo#top", nullptr, 0},
        {"GET", "https://sub.disclosures-clerk.house.gov/echo", nullptr, 1},
        {"GET", url(house, "/echo"), "https://example.com/", 0},
        {"DELETE", url(house, "/echo"), nullptr, 0},
    };
    std::uint64_t token = 20;
    for (const auto& c : cases) {
        congress_test::answers().clear();
        kesto_congress_request(c.method, c.target.c_str(), nullptr, c.referer, c.pdf, ++token);
        ASSERT_EQ(congress_test::answers().size(), 1u) << c.target;
        const Answer& answer = congress_test::answers()[0];
        EXPECT_EQ(answer.token, token);
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.kind, c.pdf ? failureKind : bodyKind) << c.target;
        EXPECT_EQ(answer.bytes, invalidRequestText);
    }
    EXPECT_TRUE(requests().empty());
}

TEST_F(CongressFetcher, FollowsRedirectsOnlyWithinTheOfficialHosts) {
    get(url("clerk.house.gov", "/redirect/302?to=" + encoded(url(house, "/echo"))), 30);
    EXPECT_EQ(answerOf(30).status, 200);
    EXPECT_EQ(requests(house).size(), 1u);

    const std::pair<std::string, std::string_view> refused[] = {
        {"https://example.com/echo", redirectOutsideText},
        {"http://disclosures-clerk.house.gov/echo", redirectOutsideText},
    };
    std::uint64_t token = 31;
    for (const auto& [target, text] : refused) {
        get(url(house, "/redirect/301?to=" + encoded(target)), ++token, true);
        const Answer answer = answerOf(token);
        EXPECT_EQ(answer.status, 0) << target;
        EXPECT_EQ(answer.kind, failureKind) << target;
        EXPECT_EQ(answer.bytes, text) << target;
    }
    get(url(house, "/loop"), 40);
    EXPECT_EQ(answerOf(40).bytes, networkFailureText);
}

TEST_F(CongressFetcher, CarriesTheSearchFormOnlyToItsOwnEndpoint) {
    const char* form = "csrfmiddlewaretoken=tok&start=0";
    const std::string data = url(senate, "/search/report/data/");
    // Turned into a GET on the way: neither the token header nor the form goes along.
    post(data + "?redirect=302&to=/echo", form, 50);
    EXPECT_EQ(answerOf(50).status, 200);
    auto sent = requests(senate);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(header(sent[0], "x-csrftoken"), "tok");
    EXPECT_EQ(Text(sent[1], "method"), "GET");
    EXPECT_EQ(Text(sent[1], "body"), "");
    EXPECT_EQ(header(sent[1], "x-csrftoken"), "");

    // Kept a POST to the same endpoint: everything goes along.
    standin_->reset();
    post(data + "?redirect=307&to=/search/report/data/", form, 51);
    EXPECT_EQ(answerOf(51).status, 200);
    sent = requests(senate);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Text(sent[1], "method"), "POST");
    EXPECT_EQ(Text(sent[1], "body"), form);
    EXPECT_EQ(header(sent[1], "x-csrftoken"), "tok");

    // Kept a POST but sent elsewhere: refused.
    standin_->reset();
    post(data + "?redirect=307&to=/search/other/", form, 52);
    const Answer refused = answerOf(52);
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.bytes, formRedirectText);
    EXPECT_EQ(requests(senate).size(), 1u);
}

TEST_F(CongressFetcher, KeepsCookiesForLaterRequests) {
    get(url(senate, "/cookie"), 60);
    EXPECT_EQ(answerOf(60).status, 200);
    get(url(senate, "/echo"), 61);
    answerOf(61);
    const auto sent = requests(senate);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(header(sent[1], "cookie"), "csrftoken=standin");
    EXPECT_EQ(header(sent[2], "cookie"), "csrftoken=standin");
}

TEST_F(CongressFetcher, BoundsTheBodyAt32MiB) {
    const auto limit = static_cast<std::size_t>(maxBodyBytes);
    get(url(house, "/bytes/" + std::to_string(limit)), 70);
    const Answer whole = answerOf(70);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.bytes.size(), limit);

    const struct {
        std::string path;
        std::string_view text;
        // Whether the stand-in still had bytes to send when the fetcher let go.
        bool cut;
    } cases[] = {
        {"/bytes/" + std::to_string(limit + 1), receivedTooLargeText, false},
        {"/bytes/" + std::to_string(2 * limit), receivedTooLargeText, true},
        {"/declared/" + std::to_string(limit + 1), declaredTooLargeText, true},
    };
    std::uint64_t token = 71;
    for (const auto& [path, text, cut] : cases) {
        standin_->reset();
        get(url(house, path), ++token, true);
        const Answer answer = answerOf(token);
        EXPECT_EQ(answer.status, 0) << path;
        EXPECT_EQ(answer.kind, failureKind) << path;
        EXPECT_EQ(answer.bytes, text) << path;
        if (!cut) continue;
        EXPECT_TRUE(WaitFor([&] {
            const auto sent = requests(house);
            return sent.size() == 1 && transport_test::Flag(sent[0], "cut");
        })) << path;
    }
}

TEST_F(CongressFetcher, ExtractsTheTextOfReportPdfs) {
    const std::string page = "F S : New member of the House of Representatives, 2026 report";
    const std::string pdf =
        "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n2 0 obj\n<< /Type /Pages "
        "/Kids [3 0 R] /Count 1 >>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 "
        "612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>\nendobj\n4 0 obj\n<< "
        "/Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n5 0 obj\n<< >>\nstream\nBT /F1 "
        "10 Tf 40 700 Td (" +
        page + ") Tj ET\nendstream\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    get(served(pdf), 80, true);
    const Answer text = answerOf(80);
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.kind, static_cast<std::int32_t>(ReplyKind::pdfText));
    EXPECT_NE(text.bytes.find("F S: New member"), std::string::npos) << text.bytes;

    get(served("<html>Please accept</html>", "text/html"), 81, true);
    const Answer consent = answerOf(81);
    EXPECT_EQ(consent.status, 200);
    EXPECT_EQ(consent.kind, failureKind);
    EXPECT_EQ(consent.bytes, notPdfText);

    // Without the pdf flag the bytes come as they are.
    get(served(pdf), 82);
    EXPECT_EQ(answerOf(82).bytes, pdf);
}

TEST_F(CongressFetcher, AnswersOnlyTheLatestRequest) {
    get(url(house, "/stall"), 90);
    get(url(house, "/echo"), 91);
    EXPECT_EQ(answerOf(91).status, 200);
    // A cancelled request says nothing, and one can follow it from inside an answer.
    get(url(house, "/stall"), 92);
    kesto_congress_cancel();
    congress_test::onAnswer() = [](const Answer& answer) {
        if (answer.token == 93)
            kesto_congress_request("GET", url(house, "/status/204").c_str(), nullptr, nullptr, 0, 94);
    };
    get(url(house, "/echo"), 93);
    EXPECT_EQ(answerOf(94).status, 204);
    std::vector<std::uint64_t> tokens;
    for (const Answer& answer : congress_test::answers()) tokens.push_back(answer.token);
    EXPECT_EQ(tokens, (std::vector<std::uint64_t>{91, 93, 94}));
}

} // namespace
