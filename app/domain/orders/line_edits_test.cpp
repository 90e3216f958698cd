/*
 * Applies the line and modifier edits to small hand-built tickets and checks the JSON they leave
 * behind. The builders make lines and modifiers with a few fields, lineEditsTicketOf wraps them as
 * data.details, and column pulls one field out of every line so a whole ticket compares as a list.
 * Several tests run edits one after another on the same ticket, so later expectations rest on the
 * earlier steps. Fixed micros values make the ids of split lines predictable.
 */
#include "app/domain/orders/line_edits.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The count is text, as the edits store it. Lines built with the default itemId belong to the same
// item, which the give-back cases depend on; passing another one, such as "tea", breaks that
// match.
Json item(const std::string& id, const char* status, const char* count, const std::string& itemId = "coke",
          Json subs = Json::array()) {
  return Json{{"id", id},         {"uuid", id},     {"item_id", itemId},
              {"status", status}, {"count", count}, {"subs", std::move(subs)}};
}

Json lineEditsTicketOf(Json details) { return Json{{"data", {{"details", std::move(details)}}}}; }

// A line without the key gives an empty string, and a ticket with no lines gives an empty list,
// which is what the removal case expects.
std::vector<std::string> column(const Json& ticket, const char* key) {
  std::vector<std::string> out;
  for (const auto& l : ticket["data"]["details"]) out.push_back(l.value(key, std::string{}));
  return out;
}

// Units taken off a placed line stay on the ticket as TO_VOID: placed 3 lowered by 1 becomes
// placed 2 and to-void 1, still 3 altogether. Pending and held lines simply change their count.
TEST(ChangeDetailQty, KitchenLifeOfALine) {
  struct Case {
    const char* name;
    Json details;
    std::string target;
    std::int64_t change;
    // The expected return value. It is true when a pending line drops to 0 or a void line is given
    // back in full; a placed 1 that turns into TO_VOID gives false because the line is still
    // there.
    bool removed;
    // Both lists follow line order, so they also pin that a split line lands behind its source.
    std::vector<std::string> counts;
    std::vector<std::string> statuses;
  };
  // Giving back moves count between two lines: placed 1 and void 3, raised by 2, become 3 and 1.
  // In the cases with no placed line of the same item above the void line, the raise changes
  // nothing.
  const std::vector<Case> cases = {
      {"pending 1 lowered by 1 is removed", {item("a", "PENDING", "1")}, "a", -1, true, {}, {}},
      {"pending raised by 2", {item("a", "PENDING", "1")}, "a", 2, false, {"3"}, {"PENDING"}},
      {"held line counts like a pending one", {item("a", "HOLD", "2")}, "a", -1, false, {"1"}, {"HOLD"}},
      {"void line never changes", {item("a", "VOID", "2")}, "a", 5, false, {"2"}, {"VOID"}},
      {"placed 3 lowered by 1 splits off a void",
       {item("a", "PLACED", "3")},
       "a",
       -1,
       false,
       {"2", "1"},
       {"PLACED", "TO_VOID"}},
      {"placed 1 lowered becomes to-void itself", {item("a", "PLACED", "1")}, "a", -1, false, {"1"}, {"TO_VOID"}},
      {"placed raised adds a pending line",
       {item("a", "PLACED", "1")},
       "a",
       2,
       false,
       {"1", "2"},
       {"PLACED", "PENDING"}},
      {"void line given back to the placed line",
       {item("a", "PLACED", "2"), item("v", "TO_VOID", "1")},
       "v",
       1,
       true,
       {"3"},
       {"PLACED"}},
      {"void line partly given back",
       {item("a", "PLACED", "1"), item("v", "TO_VOID", "3")},
       "v",
       2,
       false,
       {"3", "1"},
       {"PLACED", "TO_VOID"}},
      {"void line under another item stays",
       {item("a", "PLACED", "2", "tea"), item("v", "TO_VOID", "1")},
       "v",
       1,
       false,
       {"2", "1"},
       {"PLACED", "TO_VOID"}},
      {"void line first in the list stays", {item("v", "TO_VOID", "1")}, "v", 1, false, {"1"}, {"TO_VOID"}},
      {"unknown line", {item("a", "PENDING", "1")}, "zz", 1, false, {"1"}, {"PENDING"}},
      {"unreadable count reads as 1", {item("a", "PENDING", "x")}, "a", 1, false, {"2"}, {"PENDING"}},
  };
  for (const auto& c : cases) {
    Json ticket = lineEditsTicketOf(c.details);
    // This call performs the edit that the two column checks below read, so it has to come first.
    EXPECT_EQ(changeDetailQtyInTicket(ticket, c.target, c.change, 42), c.removed) << c.name;
    EXPECT_EQ(column(ticket, "count"), c.counts) << c.name;
    EXPECT_EQ(column(ticket, "status"), c.statuses) << c.name;
  }
}

// Placed 3 lowered by 1 leaves 2 and adds void-7. The raise then adds detail-8 directly after the
// source line, ahead of the older void line, so the order is a, detail-8, void-7.
TEST(ChangeDetailQty, SplitLinesGetNewIdsAndModifierStatuses) {
  Json ticket = lineEditsTicketOf({item("a", "PLACED", "3", "coke", Json::array({Json{{"id", "m"}, {"status", "PLACED"}}}))});
  changeDetailQtyInTicket(ticket, "a", -1, 7);
  changeDetailQtyInTicket(ticket, "a", 1, 8);
  const Json& d = ticket["data"]["details"];
  // ASSERT stops the test here on a wrong size, since the indexing below would otherwise reach
  // past the end.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1]["id"], "detail-8");
  EXPECT_EQ(d[1]["uuid"], "detail-8");
  // Modifiers copied to a split line take that line's status, while those of the source line stay
  // PLACED.
  EXPECT_EQ(d[1]["subs"][0]["status"], "PENDING");
  EXPECT_EQ(d[2]["id"], "void-7");
  EXPECT_EQ(d[2]["subs"][0]["status"], "TO_VOID");
  EXPECT_EQ(d[0]["subs"][0]["status"], "PLACED");

  Json single =
      lineEditsTicketOf({item("b", "PLACED", "1", "coke",
                     Json::array({Json{{"id", "m"}, {"status", "PLACED"}, {"node", {{"status", "PLACED"}}}}}))});
  // A count of 1 leaves nothing to split, so the line itself turns into the void, and the new
  // status must also reach the node nested inside the modifier.
  changeDetailQtyInTicket(single, "b", -1, 9);
  EXPECT_EQ(single["data"]["details"][0]["subs"][0]["node"]["status"], "TO_VOID");
}

// The id doubles as item_id, so the same text can name a modifier line and appear in a group's
// item list.
Json modLine(const std::string& id, const char* count, const char* status = "PENDING", bool sticky = false) {
  return Json{{"id", id}, {"item_id", id}, {"count", count}, {"status", status}, {"sticky_top", sticky}};
}

// m1 and m2 use 1 + 1 = 2 of the group's maximum of 2, so neither raising m1 nor adding m3 may
// pass.
TEST(ModifierEdits, GroupMaximum) {
  const std::vector<std::string> group = {"m1", "m2", "m3"};
  Json ticket = lineEditsTicketOf({item("a", "PENDING", "1", "burger", Json::array({modLine("m1", "1"), modLine("m2", "1")}))});
  // False only says that nothing was removed; the count check after it shows that the raise was
  // refused.
  EXPECT_FALSE(changeModifierQtyInTicket(ticket, "a", "m1", 1, group, 2, 1));
  EXPECT_EQ(ticket["data"]["details"][0]["subs"][0]["count"], "1");
  EXPECT_EQ(updateModifierQtyInTicket(ticket, "a", "m1", 2, group, 2), ModResult::maxReached);
  EXPECT_EQ(setDetailModsInTicket(ticket, "a", group, 2, "m3", Json::object(), false, false, {}).result,
            ModResult::maxReached);
  // Toggling one of the two off is always allowed.
  const ModChoice off = setDetailModsInTicket(ticket, "a", group, 2, "m2", Json::object(), false, false, {});
  EXPECT_EQ(off.result, ModResult::success);
  EXPECT_FALSE(off.focusModId);
  EXPECT_EQ(ticket["data"]["details"][0]["subs"].size(), 1u);

  // Max 3, group total 2, asking to go from 1 to 5 gives 2.
  Json capped = lineEditsTicketOf({item("a", "PENDING", "1", "burger", Json::array({modLine("m1", "1"), modLine("m2", "1")}))});
  // m2 holds 1 of the 3, which leaves room for 2, so the 5 is cut to 2 and still counts as
  // success. maxReached above is the case where no room is left at all.
  EXPECT_EQ(updateModifierQtyInTicket(capped, "a", "m1", 5, group, 3), ModResult::success);
  EXPECT_EQ(capped["data"]["details"][0]["subs"][0]["count"], "2");
}

// Follows one sent modifier: 2 lowered by 1 gives 1 plus a void, giving it back restores 2, and a
// further raise puts a pending line beside it.
TEST(ModifierEdits, PlacedModifierLines) {
  Json ticket = lineEditsTicketOf({item("a", "PLACED", "1", "burger", Json::array({modLine("m1", "2", "PLACED")}))});
  changeModifierQtyInTicket(ticket, "a", "m1", -1, {}, -1, 5);
  // This is a copy, so it has to be read again after each later edit.
  Json subs = ticket["data"]["details"][0]["subs"];
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0]["count"], "1");
  EXPECT_EQ(subs[1]["id"], "void-mod-5");
  EXPECT_EQ(subs[1]["status"], "TO_VOID");
  // Raising the void modifier line gives the count back and removes it.
  ticket["data"]["details"][0]["subs"][1]["id"] = "vm";
  // The void works under the changed id too, so its status counts here and not the "void-mod-"
  // prefix.
  EXPECT_TRUE(changeModifierQtyInTicket(ticket, "a", "vm", 1, {}, -1, 6));
  subs = ticket["data"]["details"][0]["subs"];
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_EQ(subs[0]["count"], "2");
  changeModifierQtyInTicket(ticket, "a", "m1", 1, {}, -1, 7);
  EXPECT_EQ(ticket["data"]["details"][0]["subs"][1]["id"], "mod-7");
  EXPECT_EQ(ticket["data"]["details"][0]["subs"][1]["status"], "PENDING");
}

TEST(ModifierEdits, ChoosingPositionsAndRepeats) {
  Json ticket =
      lineEditsTicketOf({item("a", "PENDING", "1", "burger",
                     Json::array({modLine("s1", "1", "PENDING", true), modLine("x", "1"), modLine("y", "1")}))});
  ticket["data"]["details"][0]["order_id"] = "o1";
  ticket["selected"] = Json{{"detail_id", "a"}, {"mod_id", "x"}};
  auto ids = [&] {
    std::vector<std::string> out;
    for (const auto& m : ticket["data"]["details"][0]["subs"]) out.push_back(m["id"]);
    return out;
  };
  // A sticky_top modifier goes behind the last sticky one and ahead of the ordinary ones.
  auto choice = setDetailModsInTicket(ticket, "a", {}, 0, "s2", Json{{"sticky_top", true}}, false, false, {});
  EXPECT_EQ(choice.focusModId, std::optional<std::string>("s2"));
  EXPECT_EQ(ids(), (std::vector<std::string>{"s1", "s2", "x", "y"}));
  setDetailModsInTicket(ticket, "a", {}, 0, "n", Json::object(), false, true, {});
  EXPECT_EQ(ids(), (std::vector<std::string>{"s1", "s2", "x", "n", "y"}));
  // The reference points into the array and is read before the next edit, because adding a
  // modifier may move the elements.
  const Json& added = ticket["data"]["details"][0]["subs"][3];
  EXPECT_EQ(added["kind"], "MOD");
  EXPECT_EQ(added["order_id"], "o1");
  EXPECT_EQ(added["count"], "1");

  // Not a toggle, no grouping: a second tap counts up in one modifier line.
  const Json extra{{"toggle", false}, {"name", "Extra"}};
  setDetailModsInTicket(ticket, "a", {}, 0, "e", extra, false, false, {});
  setDetailModsInTicket(ticket, "a", {}, 0, "e", extra, false, false, {});
  EXPECT_EQ(ticket["data"]["details"][0]["subs"].back()["count"], "2");
  // With grouping, an equal line counts up; one that differs from the node gets a new line.
  setDetailModsInTicket(ticket, "a", {}, 0, "e", extra, true, false, {});
  EXPECT_EQ(ticket["data"]["details"][0]["subs"].back()["count"], "3");
  setDetailModsInTicket(ticket, "a", {}, 0, "e", Json{{"toggle", false}, {"name", "Extra!"}}, true, false, {});
  EXPECT_EQ(ticket["data"]["details"][0]["subs"].back()["count"], "1");

  EXPECT_EQ(setDetailModsInTicket(ticket, "nope", {}, 0, "e", extra, false, false, {}).result, ModResult::failed);
}

// Removing a void line cancels the void, so a goes from 2 to 3. Removing the placed line itself
// drops it without leaving a void behind.
TEST(LineEdits, RemoveGivesAVoidCountBack) {
  Json ticket = lineEditsTicketOf({item("a", "PLACED", "2"), item("v", "TO_VOID", "1"), item("b", "PENDING", "1")});
  removeDetailFromTicket(ticket, "v");
  EXPECT_EQ(column(ticket, "id"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(column(ticket, "count"), (std::vector<std::string>{"3", "1"}));
  removeDetailFromTicket(ticket, "a");
  EXPECT_EQ(column(ticket, "id"), (std::vector<std::string>{"b"}));
}

// base_name keeps the plain name, so a later size can be put on "Coke" and not on "Coke (Large)".
TEST(LineEdits, SizeChangeRenamesAndKeepsBaseName) {
  Json ticket = lineEditsTicketOf({Json{{"id", "a"},
                               {"name", "Coke"},
                               {"base_name", "Coke"},
                               {"base_lan2", "可乐"},
                               {"unit_price", "1.00"},
                               {"price", 1.0}}});
  setDetailSubPriceInTicket(ticket, "a", Json{{"id", "L"}, {"price", "2.50"}, {"size", "Large"}, {"lan2", "大"}});
  const Json& line = ticket["data"]["details"][0];
  EXPECT_EQ(line["name"], "Coke (Large)");
  EXPECT_EQ(line["unit_price"], "2.50");
  EXPECT_EQ(line["sub_price_id"], "L");
  EXPECT_EQ(line["base_name"], "Coke");
  EXPECT_EQ(line["price"], 1.0);
}

}  // namespace
}  // namespace kestrio
