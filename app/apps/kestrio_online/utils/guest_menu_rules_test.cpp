/*
 * Checks the guest menu rules against small literal inputs, with the expected texts written out in
 * full, so a change of wording or spacing fails here. Case tables are looped over with the input
 * printed on failure in nearly all of them. The group extraction test needs saved and edited
 * copies of a menu and therefore runs on a fixture with a real MenuSession over a temporary
 * LocalBox; the other tests call the functions directly and share no state.
 */
#include "app/apps/kestrio_online/utils/guest_menu_rules.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/state/menu_session.h"

namespace kestrio::guest_menu {
namespace {

TEST(GuestMenuRulesTest, TilePictureAndNames) {
  struct Case {
    const char* icon;
    std::vector<std::string> gallery;
    std::optional<std::string> image;
    std::optional<std::string> want;
  };
  // Rows follow the order of preference: a padded web icon wins after trimming, an emoji icon
  // gives way to the first gallery picture, and with an empty gallery the trimmed image address is
  // used. "img.png" is no web address, so that row has no picture.
  const std::vector<Case> cases = {
      {" https://x/icon.png ", {"https://x/g1.png"}, "https://x/img.png", "https://x/icon.png"},
      {"🍜", {"https://x/g1.png", "https://x/g2.png"}, "https://x/img.png", "https://x/g1.png"},
      {"", {}, " http://x/img.png", "http://x/img.png"},
      {"🍜", {}, "img.png", std::nullopt},
      {"", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tilePictureUrl(c.icon, c.gallery, c.image), c.want) << c.icon;

  // The padded address comes back trimmed, while the bare file name and the number 3 are dropped
  // without upsetting the order of the rest.
  EXPECT_EQ(webGallery(Json{" https://a/1.png", "a.png", 3, "http://b"}),
            (std::vector<std::string>{"https://a/1.png", "http://b"}));
  EXPECT_TRUE(webGallery(Json("https://a")).empty()) << "not a list";

  EXPECT_EQ(displayName("Tea", "", true), "Tea") << "an empty second-language name falls back";
  EXPECT_EQ(displayName("Tea", "茶", true), "茶");
  EXPECT_EQ(displayName("Tea", "茶", false), "Tea");
}

TEST(GuestMenuRulesTest, CategoryTextsAndPrices) {
  // Singular is for exactly 1; zero takes the plural.
  EXPECT_EQ(categorySubtitle(1, ""), "1 item");
  EXPECT_EQ(categorySubtitle(0, ""), "0 items");
  EXPECT_EQ(categorySubtitle(3, "hot bowls"), "3 items · hot bowls");
  EXPECT_EQ(countBadge(99), "99");
  EXPECT_EQ(countBadge(120), "99+");

  const Json one = Json::array({Json{{"id", "s"}, {"price", "3"}}});
  const Json two = Json::array({Json{{"id", "s"}}, Json{{"id", "l"}}});
  EXPECT_FALSE(multiPriceOn(true, one)) << "one row is a plain item";
  EXPECT_TRUE(multiPriceOn(true, two));
  EXPECT_FALSE(multiPriceOn(false, two));

  struct Case {
    Json row;
    bool lan2;
    const char* want;
  };
  // The number 12 shows as "$12" and the text "12.50" keeps its cents. The fourth row has an empty
  // size and falls back to the second-language label though lan2 is off; the last has no price and
  // must not end in the two joining spaces.
  const std::vector<Case> cases = {
      {{{"size", "Large"}, {"price", 12}}, false, "Large  $12"},
      {{{"size", "Large"}, {"price", "12.50"}}, false, "Large  $12.50"},
      {{{"size", " Large "}, {"lan2", "大"}, {"price", 12}}, true, "大  $12"},
      {{{"size", ""}, {"lan2", "大"}, {"price", 12}}, false, "大  $12"},
      {{{"size", "Large"}}, false, "Large"},
  };
  for (const Case& c : cases) EXPECT_EQ(subPriceRowText(c.row, c.lan2), c.want) << c.row.dump();
  EXPECT_EQ(tilePriceText(""), "$0.00");
  EXPECT_EQ(tilePriceText("$4.50"), "$4.50");
}

// Fixture for tests that need a loaded menu. It owns the session that menuWith returns by
// reference, so a second call in the same test replaces the session and leaves the earlier
// reference dangling. The directory is declared first and so is removed last.
class GuestMenuRulesMenuTest : public ::testing::Test {
 protected:
  MenuSession& menuWith(Json modifier) {
    box = LocalBox::openFile(dir.filePath("m.db"), "store_s1_public");
    menu = std::make_unique<MenuSession>(box);
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
    // used in a function that returns a reference.
    EXPECT_TRUE(awaitTask(menu->load(Json{{"data", {{"modifier", std::move(modifier)}}}}, true)).ok());
    return *menu;
  }
  QTemporaryDir dir;
  std::shared_ptr<LocalBox> box;
  std::unique_ptr<MenuSession> menu;
};

TEST_F(GuestMenuRulesMenuTest, GroupsReadTheirLimitsFlagsAndMembers) {
  // The limits come as a text, a fraction and an unreadable text, and the flags as a boolean and
  // as the text "true", so one menu covers the accepted forms. Modifiers and groups share one map,
  // as extractPopupGroups looks both up under data.modifier.
  MenuSession& m = menuWith({
      {"g-two", {{"name", "Sauce"}, {"lan2", "酱"}, {"min", "2"}, {"max", 3.7}, {"subs", {"a", "b"}}}},
      {"g-abc", {{"name", "Side"}, {"min", "abc"}, {"choose_one", "true"}, {"subs", {"a"}}}},
      {"g-empty", {{"name", "None"}, {"subs", Json::array()}}},
      {"g-hidden", {{"name", "Secret"}, {"hide", true}, {"subs", {"b"}}}},
      {"a", {{"name", "Mild"}, {"price", 1}, {"max", "2"}}},
      {"b", {{"name", "Hot"}}},
  });
  // Five ids go in and three groups come out: "g-empty" and "missing" have no members. That leaves
  // "g-two", "g-abc" and "g-hidden" at positions 0, 1 and 2, which the checks below rely on.
  const auto groups = extractPopupGroups(&m, {"g-two", "g-abc", "g-empty", "g-hidden", "missing"}, false);
  ASSERT_EQ(groups.size(), 3u) << "groups without members are dropped";
  EXPECT_EQ(groups[0].name, "Sauce");
  EXPECT_EQ(groups[0].min, 2);
  EXPECT_EQ(groups[0].max, 3);
  EXPECT_EQ(groups[0].itemIds(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(groups[0].items[0].max, 2);
  // A modifier without a "max" gets -1, meaning no limit of its own.
  EXPECT_EQ(groups[0].items[1].max, -1);
  EXPECT_EQ(groups[1].min, -1) << "an unparsable minimum is none";
  EXPECT_TRUE(groups[1].chooseOne) << "the text true counts";
  EXPECT_TRUE(groups[2].hide);
  EXPECT_EQ(extractPopupGroups(&m, {"g-two"}, true)[0].name, "酱");
  EXPECT_EQ(extractPopupGroups(&m, {"g-abc"}, true)[0].name, "Side") << "no second-language name: the name";
  EXPECT_TRUE(extractPopupGroups(nullptr, {"g-two"}, false).empty());

  // Members come from the edited copy, nodes from the saved one.
  m.set_curr({"data", "modifier", "g-two", "subs"}, Json{"b"});
  // This rename touches the current copy alone, so the saved name "Hot" must still come back
  // below.
  m.set_curr({"data", "modifier", "b", "name"}, "Edited");
  const auto edited = extractPopupGroups(&m, {"g-two"}, false);
  // Fatal, because the next line reads the first member.
  ASSERT_EQ(edited[0].items.size(), 1u);
  EXPECT_EQ(edited[0].items[0].name, "Hot");
}

TEST(GuestMenuRulesTest, RequirementsNameTheFirstFailingShownGroup) {
  // These initialisers go by position: id, name, items, min, max, chooseOne, hide. Reordering the
  // struct's fields could swap min and max here without a compile error.
  GuestModGroup pick{"g1", "Base", {{"a", "A", {}, -1}, {"b", "B", {}, -1}}, -1, -1, true, false};
  GuestModGroup two{"g2", "Sauce", {{"c", "C", {}, -1}, {"d", "D", {}, -1}}, 2, -1, false, false};
  // No case below selects "e", so this hidden group would fail if it were checked; the cases that
  // expect no message prove it is skipped.
  GuestModGroup hidden{"g3", "Secret", {{"e", "E", {}, -1}}, 1, -1, true, true};
  const std::vector<GuestModGroup> groups{pick, two, hidden};
  struct Case {
    std::map<std::string, int> selections;
    std::optional<std::string> want;
  };
  // The sums for Base and Sauce decide the rows. Nothing picked gives 0 for Base, and "a" with "b"
  // gives 2, both different from 1. With Base met, "c" alone gives 1 of 2 for Sauce; "c" plus "d",
  // or "c" twice, reaches 2 and passes.
  const std::vector<Case> cases = {
      {{}, "Please select 1 option from \"Base\""},
      {{{"a", 1}, {"b", 1}, {"c", 2}}, "Please select 1 option from \"Base\""},
      {{{"a", 1}, {"c", 1}}, "Please select at least 2 from \"Sauce\""},
      {{{"a", 1}, {"c", 1}, {"d", 1}}, std::nullopt},
      {{{"b", 1}, {"c", 2}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(checkGroupRequirements(groups, c.selections), c.want);

  EXPECT_EQ(groupHint(pick), "(Select 1)");
  EXPECT_EQ(groupHint(two), "(Select at least 2)");
  EXPECT_EQ(groupHint(GuestModGroup{"g", "G", {}, -1, 3, false, false}), "(Select up to 3)");
  // A limit of 0 is treated like no limit and gives no hint.
  EXPECT_EQ(groupHint(GuestModGroup{"g", "G", {}, 0, 0, false, false}), "");
}

TEST(GuestMenuRulesTest, ModifierLabelsAndSelections) {
  struct Case {
    Json node;
    std::optional<std::string> want;
  };
  // Zero and unreadable prices give no label. In the last row "price" is present but a boolean,
  // and its presence alone keeps "price_v" from being used.
  const std::vector<Case> cases = {
      {{{"price", 0}}, std::nullopt},       {{{"price", -1}}, "$-1.00"},
      {{{"price", 2}}, "+$2.00"},           {{{"price_v", "1.5"}}, "+$1.50"},
      {{{"price", "abc"}}, std::nullopt},   {{{"price", true}, {"price_v", 3}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(modifierPriceLabel(c.node), c.want) << c.node.dump();
  // The chip shows the price of one modifier beside the count; it is not multiplied to $6.00.
  EXPECT_EQ(modifierChipText(GuestModItem{"m", "Bacon", {{"price", 2}}, -1}, 3), "Bacon +$2.00 (3)");
  EXPECT_EQ(modifierChipText(GuestModItem{"m", "Salt", Json::object(), -1}, 1), "Salt");

  // "0" and "-3" both count as 1, and "2.9" is cut to 2. Modifier "c" appears twice, once with its
  // id in the node and a count of 2 and once without a count, so it adds up to 3. The last entry
  // has no id and leaves no trace.
  const Json line{{"subs",
                   {Json{{"id", "a"}, {"count", "0"}}, Json{{"id", "b"}, {"count", "-3"}},
                    Json{{"node", {{"id", "c"}}}, {"count", 2}}, Json{{"id", "c"}},
                    Json{{"id", "d"}, {"count", "2.9"}}, Json{{"count", 4}}}}};
  const std::map<std::string, int> want{{"a", 1}, {"b", 1}, {"c", 3}, {"d", 2}};
  EXPECT_EQ(loadCurrentSelections(line), want);
}

TEST(GuestMenuRulesTest, EditorPicturesAndSizes) {
  EXPECT_TRUE(extractGalleryUrls(Json{{"gallery", {"a.png", "b"}}, {"image_url", "https://x/i.png"}}).empty())
      << "a non-empty gallery decides";
  EXPECT_EQ(extractGalleryUrls(Json{{"gallery", Json::array()}, {"image_url", "https://x/i.png"}}),
            (std::vector<std::string>{"https://x/i.png"}));
  // An image address that is not on the web does not end the search; the icon is tried next and
  // trimmed.
  EXPECT_EQ(extractGalleryUrls(Json{{"image_url", "i.png"}, {"icon", " http://x/c.png"}}),
            (std::vector<std::string>{"http://x/c.png"}));

  const Json subs = Json::array({Json{{"id", "s"}, {"size", "Small"}, {"price", 12}},
                                 Json{{"id", "l"}, {"size", "Large"}, {"lan2", "大"}, {"price", "12.50"}}});
  // One size is no choice, so the list is empty even with the flag on.
  EXPECT_TRUE(lineSizes(Json{{"has_sub_prices", true}, {"sub_prices", Json::array({subs[0]})}}).empty());
  // The flag as text is not accepted here, unlike "choose_one" on a group.
  EXPECT_TRUE(lineSizes(Json{{"has_sub_prices", "true"}, {"sub_prices", subs}}).empty());
  const Json line{{"has_sub_prices", true}, {"sub_prices", subs}, {"base_name", "Soup"}, {"base_lan2", "汤"}};
  ASSERT_EQ(lineSizes(line).size(), 2u);
  EXPECT_EQ(sizeChipText(line, subs[0], false), "Soup (Small) $12");
  EXPECT_EQ(sizeChipText(line, subs[1], false), "Soup (Large) $12.50");
  // With lan2 on, both the base name and the size switch language, while the price text stays the
  // same.
  EXPECT_EQ(sizeChipText(line, subs[1], true), "汤 (大) $12.50");
}

TEST(GuestMenuRulesTest, CartLines) {
  // The kinds are written in lower and mixed case to show that the match ignores case, and
  // "submitted" appears as a boolean and as a text because only the boolean counts.
  const Json order{{"data",
                    {{"details",
                      {Json{{"id", "1"}, {"kind", "note"}}, Json{{"id", "2"}, {"kind", "Separator"}},
                       Json{{"id", "3"}}, Json{{"id", "4"}, {"kind", "ITEM"}, {"submitted", true}},
                       Json{{"id", "5"}, {"submitted", "true"}}}}}}};
  const auto lines = visibleLines(&order);
  // Fatal, since the checks below index the three lines that remain, ids 3, 4 and 5.
  ASSERT_EQ(lines.size(), 3u) << "notes and separators are left out, a line without a kind stays";
  EXPECT_EQ(lines[0]["id"], "3");
  EXPECT_FALSE(isSentLine(lines[0]));
  EXPECT_TRUE(isSentLine(lines[1]));
  EXPECT_FALSE(isSentLine(lines[2])) << "the text true is not sent";
  EXPECT_TRUE(visibleLines(nullptr).empty());

  struct Qty {
    Json count;
    int want;
  };
  // The number 2.7 is cut to 2 but the text "2.7" is unreadable as a whole number and gives 1;
  // zero, negative and null counts also end at 1.
  for (const Qty& q : std::vector<Qty>{{0, 1}, {"-2", 1}, {2.7, 2}, {"2.7", 1}, {nullptr, 1}, {"4", 4}}) {
    EXPECT_EQ(lineQuantity(Json{{"count", q.count}}), q.want) << q.count.dump();
  }
  // A sub_total of zero, as text or number, hands over to the unit price: 3.5 times 2, then 4.50
  // times 3. In the third check 9.00 is positive and stands, whatever the quantity.
  EXPECT_DOUBLE_EQ(lineAmount(Json{{"sub_total", "0.00"}, {"unit_price", 3.5}}, 2), 7.0);
  EXPECT_DOUBLE_EQ(lineAmount(Json{{"sub_total", 0}, {"unit_price", "4.50"}}, 3), 13.5);
  EXPECT_DOUBLE_EQ(lineAmount(Json{{"sub_total", "9.00"}, {"unit_price", 1}}, 3), 9.0);

  struct Chip {
    Json entry;
    bool lan2;
    const char* want;
  };
  const std::vector<Chip> chips = {
      {{{"count", 2}, {"node", {{"name", "Bacon"}, {"price", 1.5}}}}, false, "(2) Bacon +$1.50"},
      {{{"name", ""}, {"lan2", " "}}, false, "Modifier"},
      {{{"name", "Salt"}, {"lan2", ""}, {"count", "x"}}, true, "Salt"},
      {{{"name", "Salt"}, {"node", {{"lan2", "盐"}, {"count", 3}, {"price_v", "-0.5"}}}}, true, "(3) 盐 $-0.50"},
  };
  for (const Chip& c : chips) EXPECT_EQ(modifierEntryChipText(c.entry, c.lan2), c.want) << c.entry.dump();
}

}  // namespace
}  // namespace kestrio::guest_menu
