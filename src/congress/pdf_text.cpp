#include "congress/pdf_text.hpp"

#include <algorithm>
#include <iterator>

namespace congress::pdf_text {
namespace {

// A detail label is one to six upper-case letters and blanks before its colon.
constexpr std::size_t maxLabelColumn = 6;

constexpr bool isLabelByte(char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); }

// The line with the blanks before a label's colon removed.
void appendLine(std::string& out, std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0 && line[colon - 1] == ' ') {
        const std::size_t labelEnd = line.find_last_not_of(' ', colon - 1) + 1; // 0 when all blanks
        const std::string_view label = line.substr(0, labelEnd);
        if (!label.empty() && label.size() <= maxLabelColumn &&
            std::all_of(label.begin(), label.end(), isLabelByte)) {
            out += label;
            out += line.substr(colon);
            return;
        }
    }
    out += line;
}

} // namespace

std::string clean(std::string_view extracted) {
    std::string text;
    text.reserve(extracted.size());
    std::copy_if(extracted.begin(), extracted.end(), std::back_inserter(text),
                 [](char c) { return c != '\0' && c != '\f'; });

    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        appendLine(out, std::string_view{text}.substr(start, end - start));
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}

} // namespace congress::pdf_text
