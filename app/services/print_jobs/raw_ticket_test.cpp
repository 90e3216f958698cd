/*
 * Feeds JSON literals to the two ticket builders and compares the returned bytes, so no printer or
 * event loop is needed. The cases cover a normal order, orders of the wrong shape, and a kitchen
 * job.
 */
#include "app/services/print_jobs/raw_ticket.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

TEST(RawTicket, OrderTicketCarriesHeaderAndOneLinePerItem) {
  Json order = {
      {"daily_seq", 42},
      {"kind", "togo"},
      {"data",
       {{"details", Json::array({Json{{"name", "Pho"}, {"count", 2}}, Json{{"name", "Tea"}}, Json{{"count", 3}}})}}}};
  const QByteArray bytes = orderTicketBytes(QStringLiteral("RECEIPT"), order);
  EXPECT_TRUE(bytes.startsWith("\x1b@RECEIPT\n#42 togo\n")) << bytes.toStdString();
  EXPECT_TRUE(bytes.contains("2 x Pho\n"));
  // A line without a count prints one; a line without a name is left out.
  EXPECT_TRUE(bytes.contains("1 x Tea\n"));
  EXPECT_FALSE(bytes.contains("3 x"));
  EXPECT_TRUE(bytes.endsWith("\x1dV\x01"));
}

TEST(RawTicket, MalformedOrderStillGivesATitledTicket) {
  // Each order breaks the path to the items at a different level: null, an array, a string as
  // data, a number as details.
  for (const Json& order : {Json(), Json::array(), Json{{"data", "x"}}, Json{{"data", {{"details", 5}}}}}) {
    const QByteArray bytes = orderTicketBytes(QStringLiteral("KITCHEN"), order);
    // Of the four newlines, the first ends the title and three are the feed.
    EXPECT_EQ(bytes, QByteArray("\x1b@KITCHEN\n\n\n\n\x1dV\x01")) << order.dump();
  }
}

TEST(RawTicket, KdsJobTicketReadsTheJobFields) {
  Json job = {{"daily_seq", 7},
              {"order_type", "dine_in"},
              {"table_no", "T4"},
              {"items", Json::array({Json{{"name", "Soup"}, {"qty", 1}}})}};
  const QByteArray bytes = kdsJobTicketBytes(QStringLiteral("Grill"), job);
  EXPECT_TRUE(bytes.startsWith("\x1b@Grill\n#7 dine_in T4\n1 x Soup\n")) << bytes.toStdString();
}

}  // namespace
}  // namespace kestrio
