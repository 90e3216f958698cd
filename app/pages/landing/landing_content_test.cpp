/*
 * Checks the landing page's text and card rules with tables of cases, without a backend or
 * widgets. Each table row holds the input and the expected strings, and a loop runs the rows
 * through the real functions, adding the row's name to a failure. Version text is checked
 * directly.
 */
#include "app/pages/landing/landing_content.h"

#include <gtest/gtest.h>

namespace kestrio::landing {
namespace {

// The sources are filled by position: user e-mail, user phone, profile e-mail, profile phone, user
// id. An empty pair of braces means absent, while "" means present but empty; both must be passed
// over.
struct IdentityCase {
  const char* name;
  bool signedIn;
  IdentitySources sources;
  std::optional<QString> displayName;
  const char* identity;
  const char* initial;
};

TEST(LandingContent, IdentityAndInitial) {
  const IdentityCase cases[] = {
      {"signed out", false, {"a@x.com", {}, {}, {}, "u1"}, std::nullopt, "", "?"},
      {"user e-mail first", true, {"bob@x.com", "+1555", "p@x.com", "+1666", "u1"}, std::nullopt, "bob@x.com", "B"},
      {"empty phone skipped", true, {"", "", "p@x.com", {}, "u1"}, std::nullopt, "p@x.com", "P"},
      {"profile phone", true, {{}, {}, {}, "+1666", "u1"}, std::nullopt, "+1666", "+"},
      {"user id as last resort", true, {{}, "", "", "", "u1"}, std::nullopt, "u1", "U"},
      {"nothing at all", true, {}, std::nullopt, "", "?"},
      {"display name wins the initial", true, {"bob@x.com"}, "zoe", "bob@x.com", "Z"},
      {"empty display name falls back", true, {"bob@x.com"}, "", "bob@x.com", "B"},
      // The initial is one whole letter, never half of one.
      {"a letter beyond the basic plane", true, {"bob@x.com"}, QString::fromUtf8("\xf0\xa0\xae\xb7\xe7\x94\xb0"),
       "bob@x.com", "\xf0\xa0\xae\xb7"},
      {"a letter with a combining accent", true, {"bob@x.com"}, QString::fromUtf8("e\xcc\x81mile"), "bob@x.com",
       "E\xcc\x81"},
  };
  for (const auto& c : cases) {
    // The computed identity feeds the initial, as in the page, so a wrong identity can fail both
    // checks.
    const QString identity = identityText(c.signedIn, c.sources);
    // The comparison is made in UTF-8, which lets the table spell letters outside ASCII as bytes.
    EXPECT_EQ(identity.toStdString(), c.identity) << c.name;
    EXPECT_EQ(avatarInitial(c.displayName, identity).toStdString(), c.initial) << c.name;
  }
}

// The expected cards are listed in display order.
struct CardsCase {
  const char* name;
  bool superAdmin;
  int orgs;
  int stores;
  std::vector<std::pair<std::string, std::string>> cards;  // title, subtitle
};

TEST(LandingContent, PageCardsFollowRightsAndCounts) {
  const CardsCase cases[] = {
      {"plain user without anything", false, 0, 0, {{"Organizations", "Create or join an org"}}},
      {"one org, one store", false, 1, 1, {{"Organizations", "1 org"}, {"Stores", "1 store"}}},
      {"three orgs, two stores", false, 3, 2, {{"Organizations", "3 orgs"}, {"Stores", "2 stores"}}},
      {"super admin without stores",
       true,
       0,
       0,
       {{"Super Admin", "Platform management"},
        {"Organizations", "Create or join an org"},
        {"Stores", "Manage all stores"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, std::string>> shown;
    for (const auto& card : pageCards(c.superAdmin, c.orgs, c.stores)) {
      shown.emplace_back(card.title.toStdString(), card.subtitle.toStdString());
    }
    // Comparing whole vectors checks the number and order of cards along with their text; kind and
    // route are not compared.
    EXPECT_EQ(shown, c.cards) << c.name;
  }
}

TEST(LandingContent, VersionBytesAreEightBitCharactersTrimmed) {
  EXPECT_EQ(versionText(QByteArray(" 1.4.2\r\n")), "1.4.2");
  // One character per byte, never decoded as UTF-8.
  EXPECT_EQ(versionText(QByteArray("2.0-\xc3\xa9")), QString::fromLatin1("2.0-\xc3\xa9"));
}

}  // namespace
}  // namespace kestrio::landing
