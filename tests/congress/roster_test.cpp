#include "congress/parsers.hpp"

#include <gtest/gtest.h>

namespace congress::parsers {
namespace {

constexpr std::string_view houseRoster = R"(<MemberData><members>
<member><statedistrict>AK00</statedistrict><member-info><bioguideID>Y000033</bioguideID>
  <lastname>Young</lastname><firstname>Don</firstname><official-name>Don Young</official-name>
  <party>R</party><state postal-code="AK"><state-fullname>Alaska</state-fullname></state></member-info></member>
<member><statedistrict>--</statedistrict><member-info><bioguideID/><lastname>Vacant</lastname>
  <firstname>Seat</firstname><party>L</party><state>GU</state></member-info></member>
<member><member-info><firstname>No</firstname><lastname></lastname></member-info></member>
<member><member-info><lastname>Sample</lastname><firstname>Alex</firstname><party>ID</party>
  <bioguideID>--</bioguideID></member-info></member>
</members></MemberData>)";

TEST(ParseRoster, ReadsHouseMembers) {
    const auto members = parseRoster(houseRoster, Chamber::house);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 3u); // the member without a last name is skipped

    const RosterMember& young = (*members)[0];
    EXPECT_EQ(young.displayName, "Don Young");
    EXPECT_EQ(young.district, "AK00");
    EXPECT_EQ(young.state, "AK");
    EXPECT_EQ(young.bioguide, "Y000033");
    EXPECT_EQ(young.party, Party::republican);

    // "--" is no district, so the state element names the state; a self-closing id is none.
    const RosterMember& vacant = (*members)[1];
    EXPECT_EQ(vacant.displayName, "Seat Vacant");
    EXPECT_EQ(vacant.district, std::nullopt);
    EXPECT_EQ(vacant.state, "GU");
    EXPECT_EQ(vacant.bioguide, std::nullopt);
    EXPECT_EQ(vacant.party, Party::unknown);

    EXPECT_EQ((*members)[2].party, Party::independent);
    EXPECT_EQ((*members)[2].bioguide, std::nullopt);
}

TEST(ParseRoster, ReadsSenateMembersAndRefusesOtherDocuments) {
    const auto members = parseRoster(
        "<contact_information><member><last_name>Capito</last_name><first_name>Shelley Moore</first_name>"
        "<party>R</party><state>WV</state><bioguide_id>C001047</bioguide_id></member></contact_information>",
        Chamber::senate);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 1u);
    EXPECT_EQ((*members)[0].displayName, "Shelley Moore Capito");
    EXPECT_EQ((*members)[0].state, "WV");
    EXPECT_EQ((*members)[0].bioguide, "C001047");
    EXPECT_EQ((*members)[0].chamber, Chamber::senate);

    EXPECT_EQ(parseRoster("<members></members>", Chamber::house)->size(), 0u);
    EXPECT_EQ(parseRoster("<html></html>", Chamber::house).error(), base::Error::MalformedResponse);
    EXPECT_EQ(parseRoster("<member><lastname>A<b</lastname></member>", Chamber::house).error(),
              base::Error::MalformedResponse);
}

TEST(NameMatches, ComparesNameKeys) {
    EXPECT_TRUE(nameMatches("Smith", "Smith-Jones"));
    EXPECT_TRUE(nameMatches("Smith", "J. Smith Jr."));
    EXPECT_TRUE(nameMatches("The Honorable Alex", "alex"));
    EXPECT_FALSE(nameMatches("Smith", "Jones"));
    EXPECT_FALSE(nameMatches("Jr.", "Smith"));
}

RosterMember member(std::string first, std::string last, std::optional<std::string> district = {}) {
    RosterMember m;
    m.firstName = std::move(first);
    m.lastName = std::move(last);
    m.displayName = m.firstName + " " + m.lastName;
    m.district = std::move(district);
    return m;
}

TEST(MatchRoster, PrefersDistrictThenNames) {
    const std::vector<RosterMember> twoSmiths{member("Ann", "Smith"), member("Bob", "Smith", "tx07")};
    EXPECT_EQ(matchRoster(twoSmiths, Chamber::house, "TX07", "Zed", "Other")->firstName, "Bob");
    EXPECT_EQ(matchRoster(twoSmiths, Chamber::house, std::nullopt, "Bob", "Smith")->firstName, "Bob");
    EXPECT_EQ(matchRoster(twoSmiths, Chamber::house, std::nullopt, "Carl", "Smith"), std::nullopt);
    EXPECT_EQ(matchRoster(twoSmiths, Chamber::senate, std::nullopt, "Bob", "Smith"), std::nullopt);

    const std::vector<RosterMember> oneSmith{member("Ann", "Smith"), member("Bob", "Jones")};
    EXPECT_EQ(matchRoster(oneSmith, Chamber::house, std::nullopt, "Carl", "Smith")->firstName, "Ann");
}

} // namespace
} // namespace congress::parsers
