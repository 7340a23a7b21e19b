// The tag and text scanner of the XML and HTML parsers: a linear substring search, no tree.
#include "congress/parsers.hpp"

#include <algorithm>
#include <array>

namespace congress::parsers {
namespace {

// The patterns were built in 64-byte buffers; a longer name finds nothing.
constexpr std::size_t patternCapacity = 64;

constexpr bool isTagSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Entity {
    std::string_view text;
    char replacement;
};

constexpr std::array entities{
    Entity{"&amp;", '&'},   Entity{"&lt;", '<'},   Entity{"&gt;", '>'},   Entity{"&quot;", '"'},
    Entity{"&apos;", '\''}, Entity{"&#39;", '\''}, Entity{"&nbsp;", ' '}, Entity{"&#160;", ' '},
};

constexpr std::string_view cdataOpen = "<![CDATA[";
constexpr std::string_view cdataClose = "]]>";

} // namespace

std::optional<Element> Elements::next() {
    if (name_.size() + 3 > patternCapacity) return std::nullopt; // "</", the name and ">"
    const std::string open = "<" + std::string{name_};
    const std::string close = "</" + std::string{name_} + ">";

    std::size_t start = rest_.find(open);
    while (start != std::string_view::npos) {
        const std::size_t after = start + open.size();
        if (after < rest_.size() && (isTagSpace(rest_[after]) || rest_[after] == '/' || rest_[after] == '>'))
            break;
        start = rest_.find(open, start + 1);
    }
    if (start == std::string_view::npos) return std::nullopt;

    const std::size_t nameEnd = start + open.size();
    const std::size_t tagEnd = rest_.find('>', nameEnd);
    if (tagEnd == std::string_view::npos) return std::nullopt;
    if (rest_[tagEnd - 1] == '/') {
        const Element element{rest_.substr(nameEnd, tagEnd - nameEnd), {}};
        rest_.remove_prefix(tagEnd + 1);
        return element;
    }
    const std::size_t closing = rest_.find(close, tagEnd + 1);
    if (closing == std::string_view::npos) return std::nullopt;
    const Element element{rest_.substr(nameEnd, tagEnd - nameEnd),
                          rest_.substr(tagEnd + 1, closing - tagEnd - 1)};
    rest_.remove_prefix(closing + close.size());
    return element;
}

std::optional<Element> first(std::string_view input, std::string_view name) {
    return Elements{input, name}.next();
}

Result<std::string> childText(std::string_view input, std::string_view name) {
    const auto element = first(input, name);
    if (!element) return std::string{};
    return text(element->body);
}

Result<std::string> text(std::string_view fragment) {
    std::string out;
    bool pendingSpace = false;
    for (std::size_t i = 0; i < fragment.size();) {
        const char c = fragment[i];
        if (isTagSpace(c)) {
            pendingSpace = true;
            ++i;
            continue;
        }
        if (c == '<') {
            if (fragment.substr(i, cdataOpen.size()) == cdataOpen) {
                const std::size_t content = i + cdataOpen.size();
                const std::size_t end = fragment.find(cdataClose, content);
                if (fragment.size() - content < cdataClose.size() || end == std::string_view::npos)
                    return fail(Error::MalformedResponse);
                // The section is text: a space before it stays before it, not after.
                if (end > content) {
                    if (pendingSpace && !out.empty()) out += ' ';
                    pendingSpace = false;
                }
                out += fragment.substr(content, end - content);
                i = end + cdataClose.size();
                continue;
            }
            const std::size_t end = fragment.find('>', i);
            if (end == std::string_view::npos) return fail(Error::MalformedResponse);
            pendingSpace = true;
            i = end + 1;
            continue;
        }
        if (pendingSpace && !out.empty()) out += ' ';
        pendingSpace = false;
        if (c == '&') {
            const std::string_view rest = fragment.substr(i);
            const auto* entity = std::find_if(entities.begin(), entities.end(),
                                              [&](const Entity& e) { return rest.starts_with(e.text); });
            if (entity != entities.end()) {
                out += entity->replacement;
                i += entity->text.size();
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

std::optional<std::string_view> attr(std::string_view attributes, std::string_view name) {
    if (name.size() + 1 > patternCapacity) return std::nullopt; // the name and "="
    const std::string pattern = std::string{name} + "=";
    const std::size_t at = attributes.find(pattern);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t quoteAt = at + pattern.size();
    if (attributes.size() - quoteAt < 2) return std::nullopt;
    const char quote = attributes[quoteAt];
    if (quote != '"' && quote != '\'') return std::nullopt;
    const std::size_t end = attributes.find(quote, quoteAt + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return attributes.substr(quoteAt + 1, end - quoteAt - 1);
}

std::optional<std::string_view> csrfFromForm(std::string_view page) {
    constexpr std::string_view input = "<input";
    for (std::size_t at = page.find(input); at != std::string_view::npos; at = page.find(input, at)) {
        const std::size_t end = page.find('>', at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view tag = page.substr(at + input.size(), end - at - input.size());
        if (attr(tag, "name") == "csrfmiddlewaretoken") return attr(tag, "value");
        at = end + 1;
    }
    return std::nullopt;
}

} // namespace congress::parsers
