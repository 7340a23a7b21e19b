#include "platform/kesto/network_response.hpp"

#include "base/ascii.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace kesto::network {

namespace {

// Bounds of what precedes the body: the status line and header section, the trailers after the
// last chunk, and one chunk-size line.
constexpr std::size_t maxHead = 65'536;
constexpr std::size_t maxChunkLine = 4096;
constexpr std::string_view lineEnd = "\r\n";
constexpr std::string_view headEnd = "\r\n\r\n";

constexpr std::int32_t firstStatus = 100;
constexpr std::int32_t lastStatus = 599;
constexpr std::int32_t switchingProtocols = 101;
constexpr std::int32_t firstFinalStatus = 200;
constexpr std::int32_t noContent = 204;
constexpr std::int32_t notModified = 304;

std::string_view trimmed(std::string_view text) { return base::ascii::trim(text, base::ascii::spaceOrTab); }

using base::ascii::equalsIgnoringCase;

// "HTTP/1.1 200 OK" -> 200; 0 when the line is not a status line.
std::int32_t statusOf(std::string_view line) {
    constexpr std::string_view version = "HTTP/1.";
    if (!line.starts_with(version) || line.size() < version.size() + 5) return 0;
    if (!std::isdigit(static_cast<unsigned char>(line[version.size()]))) return 0;
    line.remove_prefix(version.size() + 1);
    if (line.front() != ' ') return 0;
    line.remove_prefix(1);
    if (line.size() > 3 && line[3] != ' ') return 0;
    std::int32_t status = 0;
    const auto [end, error] =
        std::from_chars(line.data(), line.data() + std::min<std::size_t>(3, line.size()), status);
    if (error != std::errc{} || end != line.data() + 3) return 0;
    return status >= firstStatus && status <= lastStatus ? status : 0;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || !std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c); }))
        return {};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}

} // namespace

ResponseReader::State ResponseReader::feed(std::string_view bytes) {
    if (state_ != State::reading) return state_;
    pending_.append(bytes);
    bool progressed = true;
    while (state_ == State::reading && progressed) {
        switch (part_) {
        case Part::head:
            progressed = readHead();
            break;
        case Part::sizedBody:
        case Part::chunkData:
            progressed = readChunkData();
            break;
        case Part::chunkSize:
            progressed = readChunkSize();
            break;
        case Part::chunkEnd:
            progressed = readChunkEnd();
            break;
        case Part::trailers:
            progressed = readTrailers();
            break;
        case Part::bodyToEnd:
            append(pending_);
            pending_.clear();
            progressed = false;
            break;
        case Part::done:
            finish();
            break;
        }
    }
    return state_;
}

ResponseReader::State ResponseReader::closed() {
    if (state_ != State::reading) return state_;
    return part_ == Part::bodyToEnd ? finish() : fail();
}

bool ResponseReader::readHead() {
    const auto end = pending_.find(headEnd);
    if (end == std::string::npos) {
        if (pending_.size() > maxHead) fail();
        return false;
    }
    if (end > maxHead) {
        fail();
        return false;
    }
    const std::string head = pending_.substr(0, end);
    pending_.erase(0, end + headEnd.size());
    return startBody(head);
}

bool ResponseReader::startBody(std::string_view head) {
    const auto firstLineEnd = head.find(lineEnd);
    const std::int32_t status = statusOf(head.substr(0, firstLineEnd));
    // A protocol switch was never asked for.
    if (status == 0 || status == switchingProtocols) {
        fail();
        return false;
    }
    // Informational responses come before the final one and have no body.
    if (status < firstFinalStatus) return true;
    status_ = status;

    std::optional<std::uint64_t> length;
    bool encoded = false;
    bool chunked = false;
    std::string_view rest =
        firstLineEnd == std::string_view::npos ? std::string_view{} : head.substr(firstLineEnd + 2);
    while (!rest.empty()) {
        const auto end = rest.find(lineEnd);
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            fail();
            return false;
        }
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "Content-Length")) {
            const auto parsed = decimal(value);
            if (!parsed || (length && *length != *parsed)) {
                fail();
                return false;
            }
            length = parsed;
        } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            // The last coding decides: only "chunked" delimits a body by itself.
            encoded = true;
            const auto comma = value.rfind(',');
            chunked = equalsIgnoringCase(
                trimmed(comma == std::string_view::npos ? value : value.substr(comma + 1)), "chunked");
        }
    }

    if (status == noContent || status == notModified) {
        part_ = Part::done;
    } else if (encoded) {
        part_ = chunked ? Part::chunkSize : Part::bodyToEnd;
    } else if (length) {
        if (*length > maxBody_) {
            fail();
            return false;
        }
        remaining_ = *length;
        part_ = remaining_ == 0 ? Part::done : Part::sizedBody;
    } else {
        part_ = Part::bodyToEnd;
    }
    return true;
}

bool ResponseReader::readChunkSize() {
    const auto end = pending_.find(lineEnd);
    if (end == std::string::npos) {
        if (pending_.size() > maxChunkLine) fail();
        return false;
    }
    if (end > maxChunkLine) {
        fail();
        return false;
    }
    std::string_view line{pending_.data(), end};
    // Chunk extensions after ";" carry nothing this reader needs.
    line = trimmed(line.substr(0, line.find(';')));
    std::uint64_t size = 0;
    const auto [last, error] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
    if (line.empty() || error != std::errc{} || last != line.data() + line.size()) {
        fail();
        return false;
    }
    pending_.erase(0, end + lineEnd.size());
    if (size == 0) {
        part_ = Part::trailers;
        return true;
    }
    if (size > maxBody_ - std::min(maxBody_, body_.size())) {
        fail();
        return false;
    }
    remaining_ = size;
    part_ = Part::chunkData;
    return true;
}

bool ResponseReader::readChunkData() {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, pending_.size()));
    if (!append(std::string_view{pending_}.substr(0, take))) return false;
    pending_.erase(0, take);
    remaining_ -= take;
    if (remaining_ > 0) return false;
    part_ = part_ == Part::sizedBody ? Part::done : Part::chunkEnd;
    return true;
}

bool ResponseReader::readChunkEnd() {
    if (pending_.size() < lineEnd.size()) return false;
    if (!pending_.starts_with(lineEnd)) {
        fail();
        return false;
    }
    pending_.erase(0, lineEnd.size());
    part_ = Part::chunkSize;
    return true;
}

bool ResponseReader::readTrailers() {
    // Trailer fields are read past, one line at a time, up to the empty line.
    while (true) {
        const auto end = pending_.find(lineEnd);
        if (end == std::string::npos) {
            if (pending_.size() > maxHead) fail();
            return false;
        }
        pending_.erase(0, end + lineEnd.size());
        if (end == 0) {
            part_ = Part::done;
            return true;
        }
    }
}

bool ResponseReader::append(std::string_view bytes) {
    if (bytes.size() > maxBody_ - body_.size()) {
        fail();
        return false;
    }
    body_.append(bytes);
    return true;
}

ResponseReader::State ResponseReader::fail() {
    state_ = State::failed;
    pending_.clear();
    body_.clear();
    status_ = 0;
    return state_;
}

ResponseReader::State ResponseReader::finish() {
    part_ = Part::done;
    state_ = State::complete;
    pending_.clear();
    return state_;
}

} // namespace kesto::network
