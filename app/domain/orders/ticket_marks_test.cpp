/*
 * Exercises the ticket marks on small hand-made tickets. line and ticketOf build the minimum the
 * rules read: kind, status, modifiers and the details list. The tests cover the check before a
 * kitchen send, the status changes and time lists after it, lines kept back, and receipt marks
 * added and removed.
 */
#include "app/domain/orders/ticket_marks.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The line has no "uuid", so it can't match an unsent list; a test that needs a match sets one
// itself.
Json line(const char* status, const char* kind = "ITEM", Json subs = Json::array()) {
  return Json{{"id", std::string(kind) + status}, {"kind", kind}, {"status", status}, {"subs", std::move(subs)}};
}

// "kitchen_time" starts as a plain text on purpose, so the first kitchen mark has to replace it
// with a list.
Json ticketOf(Json details) { return Json{{"data", {{"details", std::move(details)}}}, {"kitchen_time", "x"}}; }

TEST(TicketMarks, NeedsKitchenPrint) {
  struct Case {
    const char* name;
    Json details;
    bool needs;
  };
  // A modifier with a status and no kind, which is enough to count as a node to send.
  const Json pendingMod = Json::array({Json{{"status", "PENDING"}}});
  // The two held-line cases differ only in the pending modifier: it turns the answer from false to
  // true. The lower-case "separator" checks that the kind is compared without regard to case.
  const std::vector<Case> cases = {
      {"all placed or void", {line("PLACED"), line("VOID")}, false},
      {"a to-void line", {line("PLACED"), line("TO_VOID")}, true},
      {"a to-delete line", {line("TO_DELETE")}, true},
      {"a line without status", {Json{{"id", "a"}, {"kind", "ITEM"}}}, true},
      {"pending modifier under a placed line", {line("PLACED", "ITEM", pendingMod)}, true},
      {"pending modifier under a held line", {line("HOLD", "ITEM", pendingMod)}, true},
      {"a held line alone", {line("HOLD")}, false},
      {"a pending note line", {line("PENDING", "NOTE")}, false},
      {"a pending separator", {line("PENDING", "separator")}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ticketNeedsKitchenPrint(ticketOf(c.details)), c.needs) << c.name;
  // A ticket without "data" has nothing to send, and asking must not fail.
  EXPECT_FALSE(ticketNeedsKitchenPrint(Json::object()));
}

TEST(TicketMarks, KitchenMarkPlacesLinesAndAppendsTimes) {
  Json ticket =
      ticketOf({line("PENDING", "ITEM", Json::array({Json{{"status", "TO_VOID"}}, Json{{"status", "TO_DELETE"}}})),
                line("TO_VOID"), line("TO_DELETE"), line("VOID")});
  markTicketKitchened(ticket, "t1");
  // The second mark must add its time and leave the statuses reached by the first one alone.
  markTicketKitchened(ticket, "t2");
  const Json& d = ticket["data"]["details"];
  EXPECT_EQ(d[0]["status"], "PLACED");
  EXPECT_EQ(d[0]["subs"][0]["status"], "VOID");
  EXPECT_EQ(d[0]["subs"][1]["status"], "DELETE");
  EXPECT_EQ(d[1]["status"], "VOID");
  EXPECT_EQ(d[2]["status"], "DELETE");
  EXPECT_EQ(d[3]["status"], "VOID");
  EXPECT_EQ(ticket["kitchen_time"], Json::array({"t1", "t2"}));  // a non-list is replaced
  EXPECT_EQ(ticket["kitchened"], true);
  // After a full send the check must turn false, otherwise the same lines would be asked for
  // again.
  EXPECT_FALSE(ticketNeedsKitchenPrint(ticket));
}

TEST(TicketMarks, HeldLinesKeepTheTicketUnsentButNotesDoNot) {
  // The modifier goes out while its line is held, so the two end in different states and the
  // ticket stays open.
  Json held = ticketOf({line("HOLD", "ITEM", Json::array({Json{{"status", "PENDING"}}}))});
  markTicketKitchened(held, "t");
  EXPECT_EQ(held["data"]["details"][0]["status"], "HOLD");
  EXPECT_EQ(held["data"]["details"][0]["subs"][0]["status"], "PLACED");
  EXPECT_EQ(held["kitchened"], false);

  // A note line is never sent, so it must not leave the ticket unsent for ever.
  Json noted = ticketOf({line("PENDING"), line("PENDING", "NOTE")});
  markTicketKitchened(noted, "t");
  // The note keeps its PENDING status, yet the flag is true because notes are left out of the
  // count.
  EXPECT_EQ(noted["data"]["details"][1]["status"], "PENDING");
  EXPECT_EQ(noted["kitchened"], true);
}

TEST(TicketMarks, LinesLeftUnsentStayPendingWithTheirModifiers) {
  // Two pending lines told apart by uuid; only "b", which also carries a modifier, is named as
  // unsent.
  Json routed = line("PENDING");
  routed["uuid"] = "a";
  Json unrouted = line("PENDING", "ITEM", Json::array({Json{{"status", "PENDING"}}}));
  unrouted["uuid"] = "b";
  Json ticket = ticketOf({routed, unrouted});
  markTicketKitchened(ticket, "t", {"b"});
  const Json& d = ticket["data"]["details"];
  EXPECT_EQ(d[0]["status"], "PLACED");
  EXPECT_EQ(d[1]["status"], "PENDING");
  EXPECT_EQ(d[1]["subs"][0]["status"], "PENDING");
  EXPECT_EQ(ticket["kitchened"], false);
  // The flag and the check must agree: what was kept back is found again for the next send.
  EXPECT_TRUE(ticketNeedsKitchenPrint(ticket));
}

TEST(TicketMarks, ReceiptAndPackMarks) {
  Json ticket{{"receipted", false}, {"receipt_time", Json::array()}};
  EXPECT_FALSE(ticketIsReceipted(ticket));
  // The flag is still false here, so the time list alone must make the ticket count as receipted.
  ticket["receipt_time"].push_back("earlier");
  EXPECT_TRUE(ticketIsReceipted(ticket));
  markTicketReceipted(ticket, "now");
  EXPECT_EQ(ticket["receipt_time"], Json::array({"earlier", "now"}));
  markTicketPacked(ticket, "p");
  EXPECT_EQ(ticket["packed"], true);
  EXPECT_EQ(ticket["pack_time"], Json::array({"p"}));
}

TEST(TicketMarks, TakingBackAReceiptMarkLeavesTheEarlierOnes) {
  struct Case {
    const char* name;
    Json ticket;
    bool receiptedAfter;
    Json timesAfter;
  };
  // The third case has the flag but no time to take back. Nothing then proves an earlier receipt,
  // so the flag must drop to false.
  const std::vector<Case> cases = {
      {"one receipt", Json{{"receipted", true}, {"receipt_time", {"t1"}}}, false, Json::array()},
      {"two receipts", Json{{"receipted", true}, {"receipt_time", {"t1", "t2"}}}, true, Json::array({"t1"})},
      {"a flag without times", Json{{"receipted", true}}, false, Json::array()},
      {"never receipted", Json::object(), false, Json::array()},
  };
  // Each case is copied because the function edits the ticket and the table is const.
  for (Case c : cases) {
    unmarkTicketReceipted(c.ticket);
    EXPECT_EQ(ticketIsReceipted(c.ticket), c.receiptedAfter) << c.name;
    // at() throws on a missing key, so the list must be written even for a ticket that never had
    // one.
    EXPECT_EQ(c.ticket.at("receipt_time"), c.timesAfter) << c.name;
  }
}

}  // namespace
}  // namespace kestrio
