#include "app/services/kitchen/kitchen_printer.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

// Layout text with its commands shown as <size n>, <bold>, <normal>... so the golden
// texts read as the ticket does.
QString shown(const QString& text) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() == 29 && i + 2 < text.size() && text[i + 1].unicode() == 33) {
      out += text[i + 2].unicode() == 0 ? "<n>" : "<2>";
      i += 2;
    } else if (c.unicode() == 27 && i + 2 < text.size()) {
      const ushort op = text[i + 1].unicode();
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

Json line(const char* name, Json count, Json extra = Json::object()) {
  Json l = {{"uuid", name}, {"kind", "ITEM"}, {"name", name}, {"count", std::move(count)}, {"unit_price", "9.50"}};
  for (auto& [k, v] : extra.items()) l[k] = v;
  return l;
}

Json orderOf(Json details) {
  return Json{{"kind", "togo"}, {"daily_seq", 42}, {"table_name", "T7"}, {"data", {{"details", std::move(details)}}}};
}

TEST(KitchenPrinter, DefaultTicket) {
  KitchenPrinter printer;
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
}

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

TEST(KitchenPrinter, CutTicketsNumberEveryUnit) {
  struct Case {
    const char* name;
    KitchenConfig config;
    std::vector<std::string> quantities;
  };
  const Json order = orderOf({line("A", 2), Json{{"kind", "SEPARATOR"}}, line("B", "1"), line("Z", 0)});
  const std::vector<Case> cases = {
      {"per unit", Json{{"template", "cut"}}, {"1/3 A", "2/3 A", "3/3 B"}},
      {"bracketed", Json{{"template", "cut"}, {"count_bracket", true}}, {"(1/3)A", "(2/3)A", "(3/3)B"}},
      {"group_item", Json{{"template", "cut"}, {"group_item", true}}, {"2   A", "1   B"}},
  };
  for (const Case& c : cases) {
    KitchenPrinter printer;
    const QStringList tickets = printer.cutTexts(order, c.config);
    ASSERT_EQ(tickets.size(), static_cast<qsizetype>(c.quantities.size())) << c.name;
    for (size_t i = 0; i < c.quantities.size(); ++i) {
      const std::string text = shown(tickets[i]).toStdString();
      EXPECT_NE(text.find("<n>" + c.quantities[i] + " "), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find("Togo #42"), std::string::npos) << c.name;
    }
  }
}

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
  }
}

TEST(KitchenPrinter, LabelsNumberEveryUnitWithOneCallNumber) {
  KitchenPrinter printer;
  Json order = orderOf({line("Tea", 2, {{"subs", {Json{{"name", "Boba"}, {"count", 2}, {"unit_price", 1.5}}}}}),
                        Json{{"kind", "SEPARATOR"}}, line("Cake", 1)});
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
  KitchenConfig noPrice = config;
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
    if (!c.value.is_null()) config["kind_size"] = c.value;
    EXPECT_EQ(KitchenPrinter::_cfgScale(config, "kind_size", 2), c.expected) << c.name;
  }
  EXPECT_EQ(KitchenPrinter::_trimZeros(2.5), "2.50");
  EXPECT_EQ(KitchenPrinter::_trimZeros(2.0), "2");
  EXPECT_FALSE(KitchenPrinter::_getBool(Json{{"k", "true"}}, "k", true));
  EXPECT_TRUE(KitchenPrinter::_getBool(Json::object(), "k", true));
  EXPECT_EQ(KitchenPrinter::_modUnitPrice(Json{{"prices", {{"unit_price", {{"price", "x"}}}}}, {"unit_price", "3"}}), 3);
}

}  // namespace
}  // namespace kestrio
