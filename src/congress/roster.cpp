// The House and Senate member rosters, and matching a filer's name to a member.
#include "congress/parsers.hpp"
#include "congress/text_util.hpp"

#include <array>

namespace congress::parsers {
namespace {

using text_util::equalsIgnoringCase;

struct RosterTags {
    std::string_view firstName;
    std::string_view lastName;
    std::string_view bioguide;
};

constexpr RosterTags houseTags{"firstname", "lastname", "bioguideID"};
constexpr RosterTags senateTags{"first_name", "last_name", "bioguide_id"};
constexpr std::string_view absentCode = "--";
constexpr std::size_t stateLength = 2;

std::optional<std::string> present(std::string value) {
    if (value.empty() || value == absentCode) return std::nullopt;
    return value;
}

constexpr bool isNameSeparator(char c) { return c == ' ' || c == ',' || c == '.'; }
constexpr bool isAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Lower-case letters and digits of the words that are no suffix or title, at most 128.
std::string nameKey(std::string_view name) {
    constexpr std::size_t maxKey = 128;
    std::string key;
    std::size_t at = 0;
    while (at < name.size()) {
        while (at < name.size() && isNameSeparator(name[at])) ++at;
        std::size_t end = at;
        while (end < name.size() && !isNameSeparator(name[end])) ++end;
        const std::string_view word = name.substr(at, end - at);
        if (!word.empty() && !isNameSuffix(word)) {
            for (const char c : word)
                if (isAlphanumeric(c) && key.size() < maxKey) key += text_util::lower(c);
        }
        at = end;
    }
    return key;
}

} // namespace

bool isNameSuffix(std::string_view word) {
    constexpr std::array suffixes{std::string_view{"jr"},  std::string_view{"sr"},
                                  std::string_view{"ii"},  std::string_view{"iii"},
                                  std::string_view{"iv"},  std::string_view{"hon"},
                                  std::string_view{"the"}, std::string_view{"honorable"}};
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](std::string_view suffix) { return equalsIgnoringCase(word, suffix); });
}

bool nameMatches(std::string_view rosterName, std::string_view filedName) {
    const std::string a = nameKey(rosterName);
    const std::string b = nameKey(filedName);
    if (a.empty() || b.empty()) return false;
    return a.find(b) != std::string::npos || b.find(a) != std::string::npos;
}

Result<std::vector<RosterMember>> parseRoster(std::string_view document, Chamber chamber) {
    if (document.find("<member") == std::string_view::npos) return fail(Error::MalformedResponse);
    const RosterTags& tags = chamber == Chamber::senate ? senateTags : houseTags;

    std::vector<RosterMember> members;
    Elements elements{document, "member"};
    while (const auto element = elements.next()) {
        RosterMember member;
        member.chamber = chamber;
        member.firstName = TRY(childText(element->body, tags.firstName));
        member.lastName = TRY(childText(element->body, tags.lastName));
        if (member.lastName.empty()) continue;

        member.displayName = TRY(childText(element->body, "official-name"));
        if (member.displayName.empty())
            member.displayName =
                member.firstName.empty() ? member.lastName : member.firstName + " " + member.lastName;

        if (chamber == Chamber::house)
            member.district = present(TRY(childText(element->body, "statedistrict")));
        if (member.district) {
            member.state = member.district->substr(0, stateLength);
        } else {
            member.state = present(TRY(childText(element->body, "state")));
        }
        member.party = readParty(TRY(childText(element->body, "party")));
        member.bioguide = present(TRY(childText(element->body, tags.bioguide)));
        members.push_back(std::move(member));
    }
    return members;
}

std::optional<RosterMember> matchRoster(std::span<const RosterMember> roster, Chamber chamber,
                                        std::optional<std::string_view> district, std::string_view firstName,
                                        std::string_view lastName) {
    if (district && !district->empty()) {
        for (const RosterMember& member : roster)
            if (member.chamber == chamber && member.district &&
                equalsIgnoringCase(*member.district, *district))
                return member;
    }
    const RosterMember* only = nullptr;
    std::size_t candidates = 0;
    for (const RosterMember& member : roster) {
        if (member.chamber != chamber || !nameMatches(member.lastName, lastName)) continue;
        if (nameMatches(member.firstName, firstName)) return member;
        only = &member;
        ++candidates;
    }
    if (candidates == 1) return *only;
    return std::nullopt;
}

} // namespace congress::parsers
