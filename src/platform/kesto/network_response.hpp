// Reads one HTTP/1.1 response from the bytes of a connection as they arrive: the status line, the
// header section, and a body delimited by Content-Length, by chunks or by the end of the
// connection. Used where a request is written by hand so that it is sent exactly once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kesto::network {

class ResponseReader {
public:
    enum class State { reading, complete, failed };

    // The body may hold at most `maxBody` bytes; one more fails the response while it arrives.
    explicit ResponseReader(std::size_t maxBody) : maxBody_(maxBody) {}

    // Takes the next bytes of the connection. Bytes after a complete response are ignored.
    State feed(std::string_view bytes);
    // The peer ended the connection: only a body delimited by that end is complete then.
    State closed();

    State state() const { return state_; }
    // The status of the final response; informational responses (1xx) before it are skipped.
    std::int32_t status() const { return status_; }
    const std::string& body() const { return body_; }

private:
    enum class Part { head, sizedBody, chunkSize, chunkData, chunkEnd, trailers, bodyToEnd, done };

    bool readHead();
    bool startBody(std::string_view head);
    bool readChunkSize();
    bool readChunkData();
    bool readChunkEnd();
    bool readTrailers();
    bool append(std::string_view bytes);
    State fail();
    State finish();

    std::size_t maxBody_;
    State state_ = State::reading;
    Part part_ = Part::head;
    // Received bytes not yet consumed by the current part.
    std::string pending_;
    std::int32_t status_ = 0;
    std::string body_;
    // Bytes still due of the sized body or of the current chunk.
    std::uint64_t remaining_ = 0;
};

} // namespace kesto::network
