#include "mcp/host.hpp"

#include "mcp/json.hpp"
#include "mcp/text.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>

#include <unistd.h>

namespace mcp::host {

namespace {

constexpr std::size_t inputChunkBytes = 65'536;

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// False when the reply could not be written.
bool respond(session::Handler& handler, const Frame& frame, int output) {
    std::optional<std::string> reply = answer(handler, frame);
    if (!reply) return true;
    *reply += '\n';
    return writeAll(output, *reply);
}

} // namespace

std::optional<Frame> LineFramer::push(char byte) {
    if (!tooLong_) {
        buffer_ += byte;
        if (buffer_.size() > maxLineBytes) {
            tooLong_ = true;
            std::string().swap(buffer_);
        }
    }
    if (byte != '\n') return std::nullopt;
    return take();
}

std::optional<Frame> LineFramer::finish() {
    if (buffer_.empty() && !tooLong_) return std::nullopt;
    return take();
}

Frame LineFramer::take() {
    Frame frame{.kind = tooLong_ ? Frame::Kind::tooLong : Frame::Kind::line, .bytes = std::move(buffer_)};
    buffer_ = std::string();
    tooLong_ = false;
    return frame;
}

std::string exactIdText(std::string_view line) {
    const auto message = json::parse(line);
    if (!message || !message->isObject()) return "null";
    const json::Value* id = message->object().find("id");
    return id ? json::write(*id, json::NumberForm::asWritten) : "null";
}

std::optional<std::string> answer(session::Handler& handler, const Frame& frame) {
    if (frame.kind == Frame::Kind::tooLong) return std::string(tooLongLine);
    if (!text::isUtf8(frame.bytes)) return std::string(notUtf8Line);
    return handler.handle(frame.bytes, exactIdText(frame.bytes));
}

Exit run(session::Handler& handler, int input, int output) {
    try {
        LineFramer framer;
        std::array<char, inputChunkBytes> chunk{};
        while (true) {
            const ssize_t received = ::read(input, chunk.data(), chunk.size());
            if (received < 0 && errno == EINTR) continue;
            if (received <= 0) {
                if (const auto last = framer.finish(); last && !respond(handler, *last, output))
                    return Exit::failure;
                return received == 0 ? Exit::normal : Exit::failure;
            }
            for (ssize_t i = 0; i < received; ++i) {
                if (const auto frame = framer.push(chunk[static_cast<std::size_t>(i)]);
                    frame && !respond(handler, *frame, output))
                    return Exit::failure;
            }
        }
    } catch (const std::exception&) {
        std::fputs("qiv-mcp: runtime error\n", stderr);
        return Exit::failure;
    }
}

} // namespace mcp::host
