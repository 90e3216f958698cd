/*
 * Renders made-up kitchen jobs through the real ticket printer and compares the printable text
 * with literal tickets. plainTicket() builds a new printer with a fixed clock for each rendering
 * and strips the size and bold commands line by line, so the expectations hold layout alone. One
 * test checks a whole ticket down to its closing blank lines, the other only how the header starts
 * when a job holds little.
 */
#include "app/services/kitchen/kds_ticket_printer.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// The ticket with its size and bold commands removed.
QString plainTicket(const Json& job, const Json& store, const std::optional<QString>& station) {
  KdsTicketPrinter printer;
  // The clock must be set before ticketText(), otherwise the time line would carry the current
  // local time and no literal could match it.
  printer.setClock(QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
  QString text = printer.ticketText(job, store, station);
  QString out;
  for (const QString& line : text.split('\n')) out += PrinterBase::_splitEscAndPrintable(line).second + "\n";
  // The loop ends each line with a newline, one more than the ticket's own text has, so the last
  // one is dropped again.
  out.chop(1);
  return out;
}

TEST(KdsTicketPrinter, LaysTheJobOutWithItsHeaderCentredOverTheWholePaper) {
  const Json job = {{"id", "j1"},
                    {"daily_seq", 12},
                    {"order_type", "togo"},
                    {"guest_name", "Mia"},
                    {"table_no", "T4"},
                    {"items", Json::array({
                                  Json{{"name", "Pho"},
                                       {"count", "3"},
                                       {"unit_price", 11.5},
                                       {"subs", Json::array({Json{{"name", "Extra beef"}, {"count", 2}, {"unit_price", "2"}},
                                                             Json{{"name", "no onion"}, {"kind", "NOTE"}, {"count", 1}}})}},
                                  Json{{"kind", "SEPARATOR"}},
                                  Json{{"kind", "NOTE"}, {"name", "rush"}},
                                  Json{{"name", "Tea"}, {"count", 2.0}, {"unit_price", -1}},
                                  "not a map",
                              })}};
  // A 20-column name stays whole: 20 doubled characters fill 40 of the 48 columns.
  const Json store = {{"name", "Harbour Noodle House"}};
  // Centring counts doubled characters. The store name leaves 8 of 48 columns free, so its left
  // margin is 4 columns, or two doubled spaces; "TOGO #12" fills 16 and gets eight. The negative
  // price of Tea prints as blank, and the array element that is plain text leaves no line.
  const QString expected = QStringLiteral(
      "  Harbour Noodle House\n"
      "        TOGO #12\n"
      "Guest: Mia\n"
      "           T4\n"
      "2026-03-04 09:05  Grill\n"
      "------------------------------------------------\n"
      "3   Pho                                    11.50\n"
      "(2)   + Extra beef                          2.00\n"
      "      -> no onion                       \n"
      "================================================\n"
      "      [Note] rush                       \n"
      "1   Tea                                 \n"
      "------------------------------------------------\n"
      "\n\n\n\n");
  EXPECT_EQ(plainTicket(job, store, QStringLiteral("Grill")).toStdString(), expected.toStdString());
}

TEST(KdsTicketPrinter, HeaderLinesFollowWhatTheJobHolds) {
  struct Case {
    const char* name;
    Json job;
    Json store;
    const char* expectedHead;
  };
  // Without items both rules still print, one right after the other. With no station given the
  // time line ends after the minutes.
  const std::vector<Case> cases = {
      {"no items, no store", Json::object(), Json::object(),
       "2026-03-04 09:05\n------------------------------------------------\n"
       "------------------------------------------------\n"},
      {"number without order type", Json{{"daily_seq", 7}}, Json::object(),
       "           #7\n2026-03-04 09:05\n"},
  };
  for (const Case& c : cases) {
    // Only the start is compared, so a case need not spell out the rest of its ticket.
    EXPECT_TRUE(plainTicket(c.job, c.store, std::nullopt).startsWith(QString::fromUtf8(c.expectedHead)))
        << c.name << "\n"
        << plainTicket(c.job, c.store, std::nullopt).toStdString();
  }
}

}  // namespace
}  // namespace kestrio
