// The disclosure fetcher: one HTTPS request at a time to the official disclosure sites, redirects
// followed by hand within the allowed hosts, every body bounded while it arrives, House report
// PDFs turned into text on a worker thread, and exactly one answer per request through
// qiv_congress_received unless the request was cancelled, replaced or the fetcher stopped.
#pragma once

#include "platform/congress_transport/request.hpp"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

class QNetworkReply;

namespace kesto::congress_transport {

inline constexpr qint64 maxBodyBytes = 33'554'432;
// The longest wait for the next byte, and for a whole request with its redirects.
inline constexpr std::chrono::milliseconds idleTimeout{60'000};
inline constexpr std::chrono::milliseconds requestTimeout{90'000};
// A longer chain of redirects is a loop.
inline constexpr int maxRedirects = 20;

class KestoCongressTransport : public QObject {
public:
    KestoCongressTransport();

    // Starts the request, abandoning the one in flight.
    void start(const Request& request, std::uint64_t token);
    // Abandons the request in flight; no answer follows.
    void cancel();
    // Abandons the request in flight and refuses everything from now on.
    void stop();

private:
    void send(const Hop& hop);
    void checkResponse(QNetworkReply* reply);
    bool take(QNetworkReply* reply);
    void finished(QNetworkReply* reply);
    // Ends the request with a failure: the recorded text, or the generic one when none is given.
    void fail(std::optional<std::string_view> text);
    // Lets go of the reply in flight without hearing from it again.
    void dropReply();
    void answer(std::int32_t status, ReplyKind kind, QByteArray bytes);
    void deliver(std::uint64_t generation, std::uint64_t token, std::int32_t status, ReplyKind kind,
                 const QByteArray& bytes);

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    QTimer deadline_;
    QByteArray data_;
    std::uint64_t token_ = 0;
    // One more for every request, cancel and stop; an answer carries the one it started with.
    std::uint64_t generation_ = 0;
    std::int32_t status_ = 0;
    bool pdf_ = false;
    bool stopped_ = false;
    std::optional<std::string_view> failure_;
    QByteArray referer_;
    // The request as asked for, and the hop now on the wire.
    Hop initial_;
    Hop current_;
    int redirects_ = 0;
    // Found here, on the main thread, where Qt answers for the program's folder.
    const QString pdfReaderPath_;
    // The PDF workers post their answers to this fetcher, so they are its own and go first: their
    // pool's destructor waits for the one still reading.
    QThreadPool pdfWorkers_;
};

} // namespace kesto::congress_transport
