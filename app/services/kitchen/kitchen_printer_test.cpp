/*
 * Builds small JSON orders with line() and orderOf(), passes them to KitchenPrinter's text
 * builders and checks the resulting tickets, mostly through shown(), which turns printer commands
 * into readable marks. Expected texts are spelled out to the column, so a change of column width,
 * indent or command order in the layouts shows up here. expectTicketFits() takes the raw ticket,
 * commands included, one step further: it builds the print job and looks for lines wider than the
 * paper. Most tests walk a table of cases, and a fresh printer or a copied config keeps one case
 * from affecting the next. No test sends anything to a device; they stop at the text or at the
 * job's bytes.
 */
#include "app/services/kitchen/kitchen_printer.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include "app/services/printing/test/paper_width_check.h"

namespace kestrio {
namespace {

// Layout text with its commands shown as <size n>, <bold>, <normal>... so the golden
// texts read as the ticket does.
QString shown(const QString& text) {
  QString out;
  // Each recognised command is three characters long: a lead character, an operation and an
  // argument. The checks on i + 2 keep the reads inside the text, so a command cut off at the end
  // is copied as it stands.
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // GS ! sets the character size. Argument 0 is normal and shows as <n>; any other value shows
    // as <2>, so the golden texts do not tell double width from double height.
    if (c.unicode() == 29 && i + 2 < text.size() && text[i + 1].unicode() == 33) {
      out += text[i + 2].unicode() == 0 ? "<n>" : "<2>";
      // Skips the operation and the argument; the loop's own increment passes the lead character.
      // With a smaller step the argument would leak into the text as a stray character.
      i += 2;
    } else if (c.unicode() == 27 && i + 2 < text.size()) {
      const ushort op = text[i + 1].unicode();
      // ESC E switches bold and ESC ! selects a print mode. ESC ! shares the <n> and <2> marks
      // with GS !, so a golden text does not say which of the two set the size.
      if (op == 'E') out += text[i + 2].unicode() ? "<b>" : "</b>";
      else if (op == '!') out += text[i + 2].unicode() ? "<2>" : "<n>";
      else out += "<esc>";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The ticket's job, as the printer gets it, has no line wider than the paper.
void expectTicketFits(const KitchenPrinter& printer, const QString& ticket, const std::string& what) {
  // Takes the raw ticket, not the output of shown(): the marks would count as printed characters,
  // and the size commands, which change how many characters fit on a line, would be lost.
  const RasterResult job = printer.rawTextJob(ticket);
  // A fatal assertion leaves just this helper, so the calling test goes on. It has to come before
  // job.value(), which is meaningful only for a job that succeeded.
  ASSERT_TRUE(job.ok()) << what << ": " << job.message();
  const std::vector<testing::PrintedLine> wide = testing::linesWiderThanPaper(job.value(), printer.columns());
  EXPECT_TRUE(wide.empty()) << what << "\n" << testing::describeWideLines(wide, printer.columns());
}

// Makes one order line priced 9.50. The count may be a number or a text, as both forms occur in
// the tests, and the name doubles as the uuid, so two lines with one name would share it.
Json line(const char* name, Json count, Json extra = Json::object()) {
  Json l = {{"uuid", name}, {"kind", "ITEM"}, {"name", name}, {"count", std::move(count)}, {"unit_price", "9.50"}};
  // Extras are written last and replace a default of the same key, which is how the price test
  // swaps unit_price for its own value.
  for (auto& [k, v] : extra.items()) l[k] = v;
  return l;
}

// Wraps the lines in a to-go order numbered 42 at table T7. The lines belong under data.details,
// while kind, number and table sit at the top level; tests that need another heading overwrite or
// erase those keys.
Json orderOf(Json details) {
  return Json{{"kind", "togo"}, {"daily_seq", 42}, {"table_name", "T7"}, {"data", {{"details", std::move(details)}}}};
}

// Golden text of a whole ticket at 48 columns. An item row is 4 columns of quantity, 36 of text
// and 8 of price. The heading is double size, so it is centred in 24 columns: "Togo #42" has 8
// characters and gets (24 - 8) / 2 = 8 spaces, "T7" gets 11.
TEST(KitchenPrinter, DefaultTicket) {
  KitchenPrinter printer;
  // The burger covers the modifier rules: a count of 1 prints no quantity, a count of 2 prints
  // "(2)" with its sub_total in the price column, and the DISC entry leaves no row. The burger's
  // own price stays the unit price of 9.50 although two are ordered.
  const Json order = orderOf({line("Burger", 2, {{"subs", {Json{{"name", "No onion"}, {"count", 1}},
                                                             Json{{"name", "Cheese"}, {"count", 2}, {"sub_total", "2.00"}},
                                                             Json{{"name", "Coupon"}, {"kind", "DISC"}}}}}),
                              Json{{"kind", "SEPARATOR"}}, line("Fries", "1.5", {{"togo", true}, {"seat", "2"}})});
  const KitchenConfig config = {{"name", "Grill"}, {"print_store", false}};
  EXPECT_EQ(shown(printer.defaultText(order, config)).toStdString(),
            "<2><b>        Togo #42\n</b><n>"
            "<2><b>           T7\n</b><n>"
            "Grill\n"
            "------------------------------------------------\n"
            "<n>"
            "2   Burger                                  9.50\n"
            "      No onion                          \n"
            "(2)   Cheese                                2.00\n"
            "------------------------------------------------\n"
            "1   [seat: 2]Fries[togo]                    9.50\n"
            "<n>------------------------------------------------\n");
  expectTicketFits(printer, printer.defaultText(order, config), "default ticket");
}

// Numbers and numeric texts come out with two decimals, so 18.5 gives "18.50" and "6.5" gives
// "6.50", while a text that is no amount, such as "MP", passes through unchanged.
TEST(KitchenPrinter, PricesPrintAsMoneyTextsHoweverTheyWereStored) {
  KitchenPrinter printer;
  struct Case {
    const char* name;
    Json price;
    const char* printed;
  };
  const Case cases[] = {
      {"a size's price stored as a number", 18.5, "18.50"},
      {"a whole number", 9, "9.00"},
      {"a short text", "6.5", "6.50"},
      {"the record text", "12.25", "12.25"},
      {"no amount", "MP", "MP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json order = orderOf({line("Burger", 1, {{"unit_price", c.price}})});
    const QString ticket = shown(printer.defaultText(order, KitchenConfig{{"print_store", false}}));
    // value(0) gives an empty string when no row names the burger, so a missing row fails the
    // check below instead of reading past the list.
    const QString row = ticket.split(u'\n').filter(QStringLiteral("Burger")).value(0);
    EXPECT_TRUE(row.endsWith(QString::fromLatin1(c.printed))) << row.toStdString();
    EXPECT_FALSE(row.contains(u'$')) << row.toStdString();
  }
}

// A daily_seq of -1 stands for an order without a daily number, and the ticket then shows
// local_seq. Once daily_seq is 42 the local number is ignored, even though the order still carries
// it.
TEST(KitchenPrinter, AStationsLocalNumberPrintsWholeUntilTheDailyNumberComes) {
  struct Case {
    const char* name;
    Json dailySeq;
    const char* local;
    KitchenConfig config;
    std::string shownNumber;
    // True when the number is too long to share the heading with the kind. "Togo #L12-Front Door
    // Kiosk" is 26 characters and a double-size line of 80 mm paper holds 24, while "Togo #L3-K1"
    // is 11.
    bool ownLine;
  };
  const std::vector<Case> cases = {
      {"numbered: the daily number", 42, "L3-Kiosk 1", Json::object(), "#42", false},
      {"short local number, on the kind line", -1, "L3-K1", Json::object(), "#L3-K1", false},
      {"long local number, both languages", -1, "L12-Front Door Kiosk", Json{{"dual_lan", true}},
       "#L12-Front Door Kiosk", true},
  };
  for (const bool wide : {true, false}) {
    for (const Case& c : cases) {
      KitchenPrinter printer({.is80mm = wide});
      Json order = orderOf({line("Burger", 1)});
      order["daily_seq"] = c.dailySeq;
      order["local_seq"] = c.local;
      KitchenConfig config = c.config;
      config["print_store"] = false;
      const QString ticket = shown(printer.defaultText(order, config));
      const std::string what = std::string(c.name) + (wide ? " 80mm" : " 58mm");
      // The number must appear as one unbroken piece, so a ticket that wraps it in the middle
      // fails here even if all its characters are printed.
      EXPECT_TRUE(ticket.contains(QString::fromStdString(c.shownNumber))) << what << "\n" << ticket.toStdString();
      const QString head = ticket.section(QLatin1Char('\n'), 0, 0);
      // Looks at the first line alone: a "#" there means the number shares the line with the kind,
      // so its absence has to agree with ownLine.
      EXPECT_EQ(!head.contains(QLatin1Char('#')), c.ownLine) << what << "\n" << ticket.toStdString();
      expectTicketFits(printer, printer.defaultText(order, config), what);
      // A label calls the guest by the same number (label printers are 80 mm ones).
      if (!wide) continue;
      const QStringList labels = printer.labelTexts(order, config);
      ASSERT_EQ(labels.size(), 1) << what;
      // The label writes "Call # " with its own sign and a space, so the "#" is dropped from the
      // expected number. The line feed after it proves that nothing is cut off or appended.
      EXPECT_TRUE(labels[0].contains("Call # " + QString::fromStdString(c.shownNumber.substr(1)) + "\n")) << what << "\n"
                                                                                           << labels[0].toStdString();
      expectTicketFits(printer, labels[0], what + " label");
    }
  }
}

// The order holds the same service_time in all three cases, so service_kind alone decides whether
// a line appears. SCHEDULED prints the time to the minute, ASAP prints just the word, and an
// ordinary kind such as "togo" prints neither.
TEST(KitchenPrinter, OnlineTimeOnlyWhenTheServiceKindSaysWhen) {
  KitchenPrinter printer;
  const KitchenConfig config = {{"print_online_time", true}};
  struct Case {
    const char* name;
    const char* serviceKind;
    const char* line;  // nullptr: no time line
  };
  const Case cases[] = {
      {"scheduled", "SCHEDULED", "Scheduled: 2026-03-14 19:15"},
      {"as soon as possible", "ASAP", "ASAP"},
      {"the order's own kind", "togo", nullptr},
  };
  for (const Case& c : cases) {
    Json order = orderOf({line("Burger", 1)});
    order["service_kind"] = c.serviceKind;
    order["service_time"] = "2026-03-14T19:15:00";
    const QString text = printer.defaultText(order, config);
    if (c.line) {
      EXPECT_TRUE(text.contains(QString::fromLatin1(c.line) + "\n")) << c.name << "\n" << text.toStdString();
    } else {
      EXPECT_FALSE(text.contains("Scheduled") || text.contains("ASAP")) << c.name << "\n" << text.toStdString();
    }
  }
}

// A guest's table order prints its table and time as a counter order does: the name the
// station gave it, and the time in the counter's form however it was written.
TEST(KitchenPrinter, TableAndTimeLinesOfCounterAndGuestOrders) {
  KitchenPrinter printer;
  struct Case {
    const char* name;
    // A null leaves the key out of the order for the two table fields. service_time is assigned as
    // given, so it can be a text or a number of milliseconds.
    Json table_name, data_table, service_time;
    const char* table;  // the centred table line, nullptr: none
    const char* time;   // the time, printer and server line
  };
  // This constructor takes the date and time as local time. The expected text is local too, so the
  // case holds in whatever time zone the test runs.
  const qint64 ms = QDateTime(QDate(2026, 12, 27), QTime(17, 14, 27)).toMSecsSinceEpoch();
  const Case cases[] = {
      {"counter order", "9", nullptr, "2026-12-27 17:14:27", "9", "2026-12-27 17:14:27 Grill"},
      {"guest table order", nullptr, "9", "2026-12-27T17:14:27.603", "9", "2026-12-27 17:14:27 Grill"},
      {"the order's own name wins", "9", "table-9", "2026-12-27T17:14:27", "9", "2026-12-27 17:14:27 Grill"},
      {"milliseconds since the epoch", nullptr, nullptr, ms, nullptr, "2026-12-27 17:14:27 Grill"},
      {"a time text that is no date", nullptr, nullptr, "soon", nullptr, "soon Grill"},
  };
  const KitchenConfig config = {{"name", "Grill"}};
  for (const Case& c : cases) {
    Json order = orderOf({line("Burger", 1)});
    // orderOf() puts T7 on the order; left in place, it would give a table line to the cases that
    // expect none and win over the guest's own table.
    order.erase("table_name");
    if (!c.table_name.is_null()) order["table_name"] = c.table_name;
    // A guest's table order keeps its table under data.order.table. The case with "9" at the top
    // level and "table-9" here shows that the top-level name is preferred.
    if (!c.data_table.is_null()) order["data"]["order"] = Json{{"table", c.data_table}};
    order["service_time"] = c.service_time;
    for (const bool cut : {false, true}) {
      const QString text = shown(cut ? printer.cutTexts(order, config).value(0) : printer.defaultText(order, config));
      const std::string what = std::string(c.name) + (cut ? " (cut)" : "");
      // The bold lines other than the kind and number.
      QStringList bold;
      // Matches a bold run that holds one whole line with its line feed. Excluding "<" keeps a
      // match from running across another command mark.
      const QRegularExpression re(QStringLiteral("<b>([^<\\n]*)\\n</b>"));
      for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured(1).trimmed();
        if (!found.isEmpty() && !found.startsWith("Togo")) bold << found;
      }
      // Compares the whole list, so a table printed twice fails just as a missing one does, and so
      // does a table line on an order that has no table.
      EXPECT_EQ(bold, c.table ? QStringList{QString::fromLatin1(c.table)} : QStringList{}) << what << "\n" << text.toStdString();
      EXPECT_TRUE(text.contains(QString::fromLatin1(c.time) + "\n")) << what << "\n" << text.toStdString();
    }
  }
}

// A line taken back from the kitchen: the ticket says VOID once at the top, marks the line
// in one piece and counts the line it takes back.
TEST(KitchenPrinter, AVoidTicketSaysVoidAndCountsWhatItTakesBack) {
  KitchenPrinter printer;
  const Json order = orderOf({line("Double Truffle Burger", 1, {{"status", "TO_VOID"}})});
  // The pay status line is tried both off and on, because the header must appear exactly once in
  // either setting.
  for (const bool payStatus : {false, true}) {
    const std::string text = shown(printer.defaultText(
        order, Json{{"name", "Grill"}, {"print_store", false}, {"print_summary", true}, {"print_pay_status", payStatus}}))
                                 .toStdString();
    SCOPED_TRACE(text);
    const auto first = text.find("** VOID **");
    ASSERT_NE(first, std::string::npos);
    // Searching again from just past the first hit finds a second header wherever it stands.
    EXPECT_EQ(text.find("** VOID **", first + 1), std::string::npos) << "one header";
    EXPECT_NE(text.find("[VOID] Double Truffle Burger"), std::string::npos);
    // The summary counts the voided line as one item, so the kitchen reads how many items it is to
    // take back.
    EXPECT_NE(text.find("Items: 1\n"), std::string::npos);
  }
  // A ticket of new lines has no such header.
  const std::string plain =
      shown(printer.defaultText(orderOf({line("Fries", 1)}), Json{{"print_store", false}})).toStdString();
  EXPECT_EQ(plain.find("VOID"), std::string::npos);
}

// The void mark is one piece of text on every paper, size and layout: a narrow column
// parts a seat mark from it rather than cutting it.
TEST(KitchenPrinter, TheVoidMarkIsNeverCut) {
  // A long name, a seat mark and a voided modifier compete for the text column, so narrow paper or
  // double size forces line breaks close to the mark.
  const Json order = orderOf({line("Double Truffle Burger", 2,
                                   {{"status", "TO_VOID"}, {"seat", "2"},
                                    {"subs", {Json{{"name", "Extra Bacon"}, {"count", 1}, {"status", "TO_VOID"}}}}})});
  for (const bool wide : {true, false})
    for (const int size : {1, 2})
      for (const char* layout : {"", "cut"}) {
        PrinterOptions options;
        options.is80mm = wide;
        KitchenPrinter printer(options);
        const Json config{{"name", "Grill"}, {"print_store", false}, {"item_size", size}, {"template", layout}};
        const QString text = QString(layout) == "cut" ? printer.cutTexts(order, config).join("\n")
                                                      : printer.defaultText(order, config);
        SCOPED_TRACE(shown(text).toStdString());
        int marks = 0;
        for (const QString& row : text.split('\n')) {
          // A row that ends in "[VOI" has one opening without a whole mark and makes the two
          // counts differ; the check below catches the "D]" left at the start of the next row.
          EXPECT_EQ(row.count("[VOI"), row.count("[VOID]"));
          EXPECT_FALSE(row.trimmed().startsWith("D]"));
          marks += row.count("[VOID]");
        }
        // The total covers breaks at other places too, since a split mark is missing from the sum.
        // The default ticket carries 2 marks; the cut layout makes one ticket for each of the 2
        // units, giving 2 x 2 = 4.
        EXPECT_EQ(marks, QString(layout) == "cut" ? 4 : 2);  // the line and its modifier, on each ticket
      }
}

TEST(KitchenPrinter, CutTicketsNumberEveryUnit) {
  struct Case {
    const char* name;
    KitchenConfig config;
    std::vector<std::string> quantities;
  };
  // A gives two tickets and B one, also with its count stored as text. The separator and the line
  // with count 0 give none, so the units are numbered out of 3.
  const Json order = orderOf({line("A", 2), Json{{"kind", "SEPARATOR"}}, line("B", "1"), line("Z", 0)});
  const std::vector<Case> cases = {
      {"per unit", Json{{"template", "cut"}}, {"1/3 A", "2/3 A", "3/3 B"}},
      {"bracketed", Json{{"template", "cut"}, {"count_bracket", true}}, {"(1/3)A", "(2/3)A", "(3/3)B"}},
      {"group_item", Json{{"template", "cut"}, {"group_item", true}}, {"2   A", "1   B"}},
  };
  for (const Case& c : cases) {
    KitchenPrinter printer;
    const QStringList tickets = printer.cutTexts(order, c.config);
    // Fatal on purpose: the loop below indexes tickets by the position of the expected quantity.
    ASSERT_EQ(tickets.size(), static_cast<qsizetype>(c.quantities.size())) << c.name;
    for (size_t i = 0; i < c.quantities.size(); ++i) {
      const std::string text = shown(tickets[i]).toStdString();
      // The leading <n> ties the quantity to the start of the row, and the trailing space makes
      // sure the item name ends there.
      EXPECT_NE(text.find("<n>" + c.quantities[i] + " "), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find("Togo #42"), std::string::npos) << c.name;
    }
  }
}

// An ideograph takes two columns, so the padding after 汤 is two spaces longer than after Soup
// although the text is three characters shorter. With both languages on, quantity and price stand
// on the first language's row and the second starts under the name.
TEST(KitchenPrinter, LanguageModes) {
  struct Case {
    const char* name;
    KitchenConfig config;
    const char* expectedItems;
  };
  const Json order =
      Json{{"data", {{"details", {line("Soup", 1, {{"lan2", "汤"}, {"subs", {Json{{"name", "Hot"}, {"lan2", "辣"}}}}})}}}}};
  const std::vector<Case> cases = {
      {"main language", Json::object(), "1   Soup                                    9.50\n      Hot                               \n"},
      {"second only, double size", Json{{"lan2_only", true}, {"lan2_size", 2}},
       "<2>1 汤                9.50\n<n>      辣                                \n"},
      {"both, main first", Json{{"dual_lan", true}},
       "1   Soup                                    9.50\n      Hot                               \n"
       "    汤                                  \n      辣                                \n"},
      {"both, second first", Json{{"dual_lan", true}, {"lan2_top", true}},
       "1   汤                                      9.50\n      辣                                \n"
       "    Soup                                \n      Hot                               \n"},
  };
  for (const Case& c : cases) {
    KitchenPrinter printer;
    EXPECT_EQ(shown(printer.printDetails(order, c.config, 48, 1)).toStdString(), c.expectedItems) << c.name;
    expectTicketFits(printer, printer.defaultText(order, c.config), c.name);
  }
}

// Two teas and a cake make three labels numbered out of 3; the separator is not counted. Lines are
// centred in 48 columns: "(1/3)  Call # 42" is 16 characters and gets 16 spaces.
TEST(KitchenPrinter, LabelsNumberEveryUnitWithOneCallNumber) {
  KitchenPrinter printer;
  Json order = orderOf({line("Tea", 2, {{"subs", {Json{{"name", "Boba"}, {"count", 2}, {"unit_price", 1.5}}}}}),
                        Json{{"kind", "SEPARATOR"}}, line("Cake", 1)});
  // Without a table name, the line under the modifiers names the store after the order type. That
  // type is the "Pickup" set below, not the order's kind "togo".
  order.erase("table_name");
  order["type"] = "Pickup";
  const KitchenConfig config = {{"store", {{"name", "Kestrio Cafe"}}}};
  const QStringList labels = printer.labelTexts(order, config);
  ASSERT_EQ(labels.size(), 3);
  EXPECT_EQ(shown(labels[0]).toStdString(),
            "<b>                  Kestrio Cafe\n</b>"
            "                (1/3)  Call # 42\n"
            "------------------------------------------------\n"
            "Tea\n"
            "2 Boba $1.50\n"
            "             (Pickup) Kestrio Cafe\n"
            "------------------------------------------------\n");
  EXPECT_NE(labels[2].toStdString().find("(3/3)  Call # 42"), std::string::npos);
  for (const QString& label : labels) expectTicketFits(printer, label, "label");
  KitchenConfig noPrice = config;
  // The text "true" is not the boolean true, so the setting counts as off and the modifier loses
  // its price, whereas leaving the key out prints "$1.50".
  noPrice["print_mod_price"] = "true";
  EXPECT_NE(printer.labelTexts(order, noPrice)[0].toStdString().find("2 Boba\n"), std::string::npos);
}

TEST(KitchenPrinter, ReadersFallBackToTheirDefaults) {
  struct Case {
    const char* name;
    Json value;
    int expected;
  };
  const std::vector<Case> cases = {
      {"absent", Json(), 2}, {"zero", 0, 2}, {"one", 1, 1}, {"seven", 7, 2}, {"text", "1", 1}, {"junk", "x", 2},
  };
  for (const Case& c : cases) {
    Json config = Json::object();
    // A null value stands for an absent key, so that case reads a config without the key instead
    // of one holding null.
    if (!c.value.is_null()) config["kind_size"] = c.value;
    // A size of 1 is accepted as a number or as text. Zero, 7 and junk all end at 2, so a bad
    // setting cannot reach the size command as it is.
    EXPECT_EQ(KitchenPrinter::_cfgScale(config, "kind_size", 2), c.expected) << c.name;
  }
  EXPECT_EQ(KitchenPrinter::_trimZeros(2.5), "2.50");
  EXPECT_EQ(KitchenPrinter::_trimZeros(2.0), "2");
  // A key that is present but not a boolean reads as false, even with a fallback of true; the
  // fallback applies when the key is absent.
  EXPECT_FALSE(KitchenPrinter::_getBool(Json{{"k", "true"}}, "k", true));
  EXPECT_TRUE(KitchenPrinter::_getBool(Json::object(), "k", true));
  // The nested price "x" is no number, so the reader goes on to the modifier's own unit_price and
  // accepts it as text.
  EXPECT_EQ(KitchenPrinter::_modUnitPrice(Json{{"prices", {{"unit_price", {{"price", "x"}}}}}, {"unit_price", "3"}}), 3);
}

// The margins are blank lines around every ticket: a whole number, as text too, and never
// more than the receipt's own bottom margin allows.
TEST(KitchenPrinter, MarginsFeedTheirLinesAndNoMore) {
  struct Case {
    const char* name;
    Json value;
    int lines;
  };
  // A real such as 2.0 counts as no whole number and gives no margin, and a negative value gives
  // none either. Large values stop at 20 lines, so a mistyped "100" cannot feed a long strip of
  // paper.
  const std::vector<Case> cases = {
      {"absent", Json(), 0},   {"text", "2", 2},          {"real", 2.0, 0},
      {"negative", -3, 0},     {"mistyped", "100", 20},   {"huge", "2147483647", 20},
  };
  const Json order = orderOf({line("Wings", 1)});
  for (const Case& c : cases) {
    for (const char* key : {"top_margin", "bot_margin"}) {
      KitchenPrinter printer;
      KitchenConfig config = {{"print_store", false}};
      if (!c.value.is_null()) config[key] = c.value;
      const QString plain = printer.defaultText(order, KitchenConfig{{"print_store", false}});
      const QString ticket = printer.defaultText(order, config);
      // Each margin line adds a single line feed to the text, so the difference in length is the
      // number of lines. Comparing with a ticket without margins keeps the rest of the layout out
      // of the count.
      EXPECT_EQ(ticket.size() - plain.size(), c.lines) << c.name << " " << key;
      const QString cut = printer.cutTexts(order, KitchenConfig{{"template", "cut"}}).value(0);
      config["template"] = "cut";
      EXPECT_EQ(printer.cutTexts(order, config).value(0).size() - cut.size(), c.lines) << c.name << " cut " << key;
    }
  }
}

TEST(KitchenPrinter, AModifierBlockAtAnotherSizeSetsItsOwnAndGivesTheItemItsBack) {
  const Json order =
      orderOf({line("Burger", 2, {{"lan2", "汉堡"}, {"subs", {Json{{"name", "Medium"}, {"lan2", "五分熟"}}}}}),
               line("Fries", 1)});
  struct Case {
    const char* name;
    int itemSize;
    int modSize;
    const char* modBlock;  // from the item's line feed to the next item
  };
  // A block sends a size command only when its size differs from the one in force, and then
  // restores the item's size. In the first case that gives <n> before Medium and <2> after it; the
  // second <2> belongs to Fries, which sets its own double size.
  const Case cases[] = {
      {"normal modifiers of a double-size item", 2, 1,
       "9.50\n<n>      Medium                            \n<2><2>1 Fries"},
      {"double modifiers of a normal item", 1, 2, "9.50\n<2>    Medium        \n<n>1   Fries"},
      {"both double", 2, 2, "9.50\n    Medium        \n<2>1 Fries"},
      {"both normal", 1, 1, "9.50\n      Medium                            \n1   Fries"},
  };
  for (const Case& c : cases) {
    KitchenPrinter printer;
    const KitchenConfig config = {{"print_store", false}, {"item_size", c.itemSize}, {"mod_item_size", c.modSize}};
    const std::string text = shown(printer.defaultText(order, config)).toStdString();
    // The expected piece starts at the item's price and runs into the next item, so a size command
    // that is missing, doubled or on the wrong side of a line feed breaks the match.
    EXPECT_NE(text.find(c.modBlock), std::string::npos) << c.name << "\n" << text;
    expectTicketFits(printer, printer.defaultText(order, config), c.name);
  }
}

TEST(KitchenPrinter, EveryLayoutFitsThePaper) {
  // The burger has a long name in both languages, a seat, a to-go mark and a priced modifier with
  // a count, which together put pressure on the columns.
  Json burger = line("Build Your Burger", 2,
                     {{"lan2", "自选汉堡"},
                      {"seat", "3"},
                      {"togo", true},
                      {"subs",
                       {Json{{"name", "Medium"}, {"lan2", "五分熟"}},
                        Json{{"name", "Extra Cheese"}, {"lan2", "加芝士"}, {"count", 2}, {"sub_total", "3.00"}}}}});
  const Json order = orderOf({burger, Json{{"kind", "SEPARATOR"}}, line("Garlic Noodles", 1, {{"lan2", "蒜香面"}})});
  const std::vector<std::pair<const char*, KitchenConfig>> layouts = {
      {"default", Json::object()},
      {"double items", Json{{"item_size", 2}}},
      {"double items and modifiers", Json{{"item_size", 2}, {"mod_item_size", 2}}},
      {"double modifiers", Json{{"mod_item_size", 2}}},
      {"both languages, second double", Json{{"dual_lan", true}, {"lan2_size", 2}, {"item_size", 2}}},
      {"both languages, second on top",
       Json{{"dual_lan", true}, {"lan2_top", true}, {"lan2_size", 2}, {"mod_item_size2", 2}}},
      {"second language only", Json{{"lan2_only", true}, {"lan2_size", 2}, {"item_size", 2}}},
      {"cut per unit", Json{{"template", "cut"}, {"item_size", 2}}},
      {"labels", Json{{"template", "label"}}},
  };
  for (const bool wide : {true, false}) {
    for (const auto& [name, layout] : layouts) {
      KitchenPrinter printer({.is80mm = wide});
      KitchenConfig config = layout;
      config["print_store"] = false;
      // The template is read here to choose the text builder, because the builders are called
      // directly and not through print().
      const QString tpl = QString::fromStdString(config.value("template", std::string()));
      const QStringList tickets = tpl == "cut"     ? printer.cutTexts(order, config)
                                  : tpl == "label" ? printer.labelTexts(order, config)
                                                   : QStringList{printer.defaultText(order, config)};
      // An empty list would let the loop below pass without checking a single ticket.
      ASSERT_FALSE(tickets.isEmpty()) << name;
      for (const QString& ticket : tickets)
        expectTicketFits(printer, ticket, std::string(name) + (wide ? " 80mm" : " 58mm"));
    }
  }
}

// A guest order stored before the backend refused control characters: whatever the guest
// typed into the customer block, the ticket holds only the commands the layout makes, so
// the printer gets the same bytes as for the texts with each control character shown "?".
TEST(KitchenPrinter, StoredGuestTextsCarryNoPrinterCommand) {
  // Feed 255 lines, a full cut, a drawer pulse, DEL and the C1 introducer.
  const std::string feed = "\x1b" "d\xc3\xbf", cut = "\x1dV\x01", drawer = "\x1bp\x01\x19\xfa", del = "\x7f",
                    csi = "\xc2\x9b";
  const std::vector<std::pair<const char*, std::string>> texts = {
      {"name", "Ann" + feed + feed}, {"phone", "555" + cut}, {"addr1", "1 Main" + drawer},
      {"addr2", "Apt" + del + "2"},  {"city", "Hilo" + csi}, {"state", "HI" + feed},
      {"zip", "96720" + cut}};
  // Builds the expected text: each control character, including DEL and the range 0x80 to 0x9f,
  // becomes one "?". Decoding comes first, so the two bytes c2 9b are a single character and give
  // a single "?".
  auto shownAsQuestionMarks = [](const std::string& text) {
    QString out;
    for (const QChar c : QString::fromStdString(text))
      out += c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() < 0xa0) ? QChar(u'?') : c;
    return out.toStdString();
  };
  Json dirty = orderOf({line("Wings", 1)});
  dirty["kind"] = "delivery";
  // Copied before the customer block is filled, so the two orders differ in nothing but the seven
  // customer texts.
  Json clean = dirty;
  for (const auto& [key, text] : texts) {
    dirty["data"]["customer"][key] = text;
    clean["data"]["customer"][key] = shownAsQuestionMarks(text);
  }
  for (const bool wide : {true, false}) {
    KitchenPrinter printer({.is80mm = wide});
    // Double-size name and phone make the layout put its own size commands around the guest's
    // text, so commands that belong there and typed ones meet in the same lines.
    const KitchenConfig config = {{"print_store", false}, {"cust_name_size", 2}, {"phone_size", 2}};
    const QString ticket = printer.defaultText(dirty, config);
    const QString expected = printer.defaultText(clean, config);
    EXPECT_EQ(ticket.toStdString(), expected.toStdString());
    // Just the escape character is replaced; the "d" after it is ordinary text and stays. This
    // also proves that the customer's name reached the ticket, since two tickets without it would
    // be equal as well.
    EXPECT_TRUE(ticket.contains(QStringLiteral("Ann?d")));
    const RasterResult job = printer.rawTextJob(ticket);
    const RasterResult honest = printer.rawTextJob(expected);
    ASSERT_TRUE(job.ok() && honest.ok());
    // Equal texts should give equal jobs; comparing the bytes checks that the step from ticket to
    // job holds for the stored texts too.
    EXPECT_EQ(job.value(), honest.value()) << (wide ? "80mm" : "58mm");
  }
}

// A guest's note typed on two lines prints as two lines, the line's own note under its
// item at the modifier indent; a control character in it still shows "?".
TEST(KitchenPrinter, ANoteOfSeveralLinesPrintsAsSeveralLines) {
  KitchenPrinter printer;
  const Json order = orderOf(
      {line("Wings", 1, {{"subs", {Json{{"kind", "NOTE"}, {"name", "extra crispy\nsauce on the side"}, {"count", 1}}}}}),
       Json{{"kind", "NOTE"}, {"name", "PEANUT ALLERGY\nno nuts \x1b" "d\x05 please"}, {"count", 1}, {"unit_price", "0.00"}}});
  const KitchenConfig config = {{"print_store", false}};
  // A note under an item indents both of its lines by 6 columns like a modifier. A note that is a
  // line of its own has quantity, "[Note]" and price on its first line, and the second starts at
  // column 4 under the text. The escape and the \x05 each become "?".
  EXPECT_EQ(shown(printer.printDetails(order, config, printer.columns(), 1)).toStdString(),
            "1   Wings                                   9.50\n"
            "      extra crispy                      \n"
            "      sauce on the side                 \n"
            "1   [Note] PEANUT ALLERGY                   0.00\n"
            "    no nuts ?d? please                  \n");
  for (const char* layout : {"default", "cut"}) {
    const KitchenConfig c = {{"print_store", false}, {"template", layout}};
    const QString ticket = std::string(layout) == "cut" ? printer.cutTexts(order, c).join("") : printer.defaultText(order, c);
    // Looks at the raw ticket for ESC d, the feed command typed into the note. The layouts' own
    // commands may remain, so the test does not forbid the escape character as such.
    EXPECT_FALSE(ticket.contains(QLatin1Char('\x1b') + QStringLiteral("d"))) << layout;
    expectTicketFits(printer, ticket, layout);
  }
}

// The customer block prints the guest's name and address as stored: accents, kana, Hangul
// and ideographs reach the printer's encoder, not "?".
TEST(KitchenPrinter, CustomerTextsKeepTheirLetters) {
  Json order = orderOf({line("Wings", 1)});
  order["kind"] = "delivery";
  order["data"]["customer"] = {{"name", "José Müller"}, {"phone", "555"},        {"addr1", "Calle Peñón 5"},
                               {"addr2", "さくら荘"},   {"city", "서울"},        {"state", "ÎdF"},
                               {"zip", "75001"}};
  KitchenPrinter printer;
  const QString ticket = printer.defaultText(order, KitchenConfig{{"print_store", false}});
  // City, state and zip are stored apart but print as one line with a comma after the city, so the
  // last expected text also checks how they are joined.
  for (const char* text : {"José Müller", "Calle Peñón 5", "さくら荘", "서울, ÎdF 75001"})
    EXPECT_TRUE(ticket.contains(QString::fromUtf8(text))) << text << "\n" << ticket.toStdString();
  // No text in this order contains a question mark, so a single one on the ticket means that a
  // letter was replaced.
  EXPECT_FALSE(ticket.contains(QLatin1Char('?'))) << ticket.toStdString();
}

// A stored phone and how a ticket prints it: ten digits (or eleven with the 1) as a phone,
// anything else as stored.
struct PrintedPhone {
  const char* stored;
  const char* printed;
};
// The third entry shows that punctuation is ignored when the digits are counted; the last has
// twelve digits and keeps its stored spacing and plus sign.
const PrintedPhone kPrintedPhones[] = {{"7025550143", "(702) 555-0143"},
                                       {"17025550143", "(702) 555-0143"},
                                       {"702-555-0143", "(702) 555-0143"},
                                       {"+44 20 7946 0018", "+44 20 7946 0018"}};

TEST(KitchenPrinter, TheCustomersPhonePrintsAsAPhone) {
  for (const PrintedPhone& c : kPrintedPhones) {
    Json order = orderOf({line("Wings", 1)});
    order["kind"] = "delivery";
    order["data"]["customer"] = {{"name", "Ann"}, {"phone", c.stored}};
    // The printer is a temporary that lives until the end of the statement, which is enough
    // because defaultText() returns the text by value.
    const QString ticket = KitchenPrinter().defaultText(order, KitchenConfig{{"print_store", false}});
    EXPECT_TRUE(ticket.contains(QString::fromUtf8(c.printed))) << c.stored << "\n" << ticket.toStdString();
  }
}

}  // namespace
}  // namespace kestrio
