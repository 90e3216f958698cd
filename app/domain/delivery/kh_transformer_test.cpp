/*
 * Runs transformKhOrder on a small delivery order and compares the resulting map with expected
 * texts and numbers. Two builders give a good payload and input; table rows edit fresh copies of
 * them, so one row cannot affect another. The first test reads the unchanged order, the second
 * goes through variants of provider, times, prices and options, and the third expects an exception
 * whose text names the broken part. Amounts are compared in their written form, so "12" and
 * "12.00" count as different results.
 */
#include "app/domain/delivery/kh_transformer.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrio {
namespace {

// The one line of 20.00 equals the subtotal, so the unchanged order has no gap that could turn
// into a discount. The times carry no zone and are read as local, which keeps the expected clock
// times independent of the machine's zone.
Json khTestPayload() {
  return Json::parse(R"({
    "order": {"id": "kh-1", "daily_number": 17, "number": "A-17", "asap": true, "type": "delivery", "status": "new"},
    "provider": {"id": "ubereats", "name": "Uber Eats"},
    "timestamps": {"placed_at": "2024-05-03T12:15:00", "scheduled_for": "2024-05-03T13:00:00"},
    "charges": {"subtotal": "20.00", "total": "25.10", "tax": "1.60", "tips": "3.50"},
    "customer": {"name": "Pat O'Brien", "phone_number": "555-0100"},
    "delivery": {"address": {"street": "1 Main St", "city": "Portland", "state": "OR", "zipcode": "97201"},
                 "notes": "Ring twice, it's the blue door"},
    "items": [{"id": "i1", "name": "Pho", "quantity": 1, "price": "20.00"}]
  })");
}

// Item i1 is in a list under Grill and a bare text under Odd, so one lookup covers both the routed
// and the ignored shape. With the day starting at 03:00, an order placed at 12:15 belongs to its
// own date and one at 02:30 to the date before. No mod_individual_price is set, so options count
// once unless a case turns it on.
KhTransformInput khTestInput() {
  KhTransformInput in;
  in.order.storeId = "s1";
  in.order.station = "S1";
  in.station = "S1";
  in.workflow = Json{{"day_start", "03:00"}};
  in.kitchen = Json{{"Grill", {"i1", "i2"}}, {"Bar", {"i3"}}, {"Odd", "i1"}};
  return in;
}

// Returns a reference into `order`, which must outlive it. The const lookups add nothing, so the
// details list must already have an entry at `i`.
const Json& khLine(const Json& order, std::size_t i) { return order["data"]["details"][i]; }

TEST(KhTransformer, OrderFieldsTimesAndCustomer) {
  const Json order = transformKhOrder(khTestPayload(), khTestInput());
  EXPECT_EQ(order["kh_order_id"], "kh-1");
  // The order gets an id of its own; the KitchenHub id is what lines and payments carry as
  // order_id.
  EXPECT_NE(order["uuid"], "kh-1");
  EXPECT_EQ(order["daily_seq"], 17);
  EXPECT_EQ(order["online_seq"], 17);
  EXPECT_EQ(order["kh_number"], "A-17");
  EXPECT_EQ(order["source"], "thirdparty");
  EXPECT_EQ(order["type"], "thirdparty");
  EXPECT_EQ(order["kind"], "delivery");
  EXPECT_EQ(order["delivery_type"], "delivery");
  // The receiving station acts as the order's cashier, while the payment below names the station
  // but has an empty cashier.
  EXPECT_EQ(order["cashier"], "S1");
  EXPECT_EQ(order["pay_status"], "PAID");
  EXPECT_EQ(order["created_at"], "2024-05-03 12:15:00");
  EXPECT_EQ(order["service_time"], "2024-05-03 12:15:00") << "asap: served when placed";
  EXPECT_EQ(order["service_kind"], "ASAP");
  EXPECT_EQ(order["y_m_d"], "2024-05-03");
  EXPECT_EQ(order["kh_doordash"], false);
  EXPECT_EQ(order["kh_status"], "new");
  EXPECT_EQ(order["kh_provider"], "Uber Eats");
  const Json& customer = order["data"]["customer"];
  EXPECT_EQ(customer["first_name"], "Pat O'Brien") << "texts as received";
  EXPECT_EQ(customer["name"], "Pat O'Brien");
  EXPECT_EQ(customer["phone"], "555-0100");
  EXPECT_EQ(customer["addr1"], "1 Main St");
  EXPECT_EQ(customer["city"], "Portland");
  EXPECT_EQ(customer["state"], "OR");
  EXPECT_EQ(customer["zip"], "97201");
  EXPECT_EQ(customer["cust_msg"], "Ring twice, it's the blue door");
  const Json& pay = order["data"]["pay"];
  ASSERT_EQ(pay.size(), 1u);
  EXPECT_EQ(pay[0]["order_id"], "kh-1");
  EXPECT_EQ(pay[0]["station"], "S1");
  EXPECT_EQ(pay[0]["cashier"], "");
  EXPECT_EQ(pay[0]["method"], "CREDIT");
  EXPECT_EQ(pay[0]["kind"], "online");
  EXPECT_EQ(pay[0]["gateway"], "online");
  EXPECT_EQ(pay[0]["status"], "APPROVED");
  EXPECT_EQ(pay[0]["amount"], "25.10");
  EXPECT_EQ(pay[0]["total"], "25.10");
}

TEST(KhTransformer, VariantsOfTheOrder) {
  // `change` edits the payload and input before the transform, `check` gets the result. A failed
  // ASSERT inside a check leaves just that lambda, so the remaining cases still run.
  struct Case {
    const char* name;
    std::function<void(Json&, KhTransformInput&)> change;
    std::function<void(const Json&)> check;
  };
  const QString utcPlaced = QStringLiteral("2024-05-03T19:15:00Z");
  // Computed for the zone of the machine; a fixed text would fail wherever the offset differs.
  const std::string utcLocal =
      khFormatDateTime(QDateTime::fromString(utcPlaced, Qt::ISODateWithMs).toLocalTime());
  const Case cases[] = {
      {"no type", [](Json& p, KhTransformInput&) { p["order"].erase("type"); },
       [](const Json& o) {
         EXPECT_EQ(o["kind"], "pickup");
         EXPECT_EQ(o["delivery_type"], "pickup");
       }},
      {"scheduled", [](Json& p, KhTransformInput&) { p["order"]["asap"] = false; },
       [](const Json& o) {
         EXPECT_EQ(o["service_time"], "2024-05-03 13:00:00");
         EXPECT_EQ(o["service_kind"], "SCHEDULED");
       }},
      {"not asap, nothing scheduled",
       [](Json& p, KhTransformInput&) {
         p["order"]["asap"] = false;
         p["timestamps"].erase("scheduled_for");
       },
       [](const Json& o) {
         // The placed time steps in for the missing one, yet the order still counts as SCHEDULED
         // because asap is false.
         EXPECT_EQ(o["service_time"], "2024-05-03 12:15:00");
         EXPECT_EQ(o["service_kind"], "SCHEDULED");
       }},
      {"placed before the business day starts",
       [](Json& p, KhTransformInput&) { p["timestamps"]["placed_at"] = "2024-05-03T02:30:00"; },
       [](const Json& o) { EXPECT_EQ(o["y_m_d"], "2024-05-02"); }},
      {"a UTC time shown in local time", [utcPlaced](Json& p, KhTransformInput&) {
         p["timestamps"]["placed_at"] = utcPlaced.toStdString();
       },
       [utcLocal](const Json& o) { EXPECT_EQ(o["created_at"], utcLocal); }},
      {"doordash divides the line price",
       [](Json& p, KhTransformInput&) {
         // For this provider the price covers the whole line: 12 for 3 pieces gives 4.00 each, and
         // the line stays at 12.00.
         p["provider"]["id"] = "doordash";
         p["items"] = Json::parse(R"([{"id": "i9", "name": "Rolls", "quantity": 3, "price": 12}])");
         p["charges"]["subtotal"] = "12.00";
       },
       [](const Json& o) {
         EXPECT_EQ(o["kh_doordash"], true);
         EXPECT_EQ(khLine(o, 0)["unit_price"], "4.00");
         EXPECT_EQ(khLine(o, 0)["sub_total"], "12.00");
         EXPECT_EQ(khLine(o, 0)["count"], "3");
       }},
      {"another provider keeps the unit price",
       [](Json& p, KhTransformInput&) {
         // The same 12 is now the price of one piece: 3 * 12 = 36.00, with the unit price kept as
         // written.
         p["items"] = Json::parse(R"([{"id": "i9", "name": "Rolls", "quantity": 3, "price": 12}])");
         p["charges"]["subtotal"] = "36.00";
       },
       [](const Json& o) {
         EXPECT_EQ(khLine(o, 0)["unit_price"], "12");
         EXPECT_EQ(khLine(o, 0)["sub_total"], "36.00");
       }},
      {"base price wins",
       [](Json& p, KhTransformInput&) {
         p["items"] = Json::parse(R"([{"id": "i1", "name": "Pho", "base_price": 5, "price": 7}])");
       },
       [](const Json& o) {
         EXPECT_EQ(khLine(o, 0)["unit_price"], "5");
         EXPECT_EQ(khLine(o, 0)["count"], "1");
       }},
      {"lines above the subtotal make the discount",
       [](Json& p, KhTransformInput&) {
         // The lines add up to 23.50, which is 3.50 above the subtotal of 20.00; that gap replaces
         // the discount charge of 1.00.
         p["charges"]["discount"] = "1.00";
         p["items"] = Json::parse(R"([{"id": "a", "price": "20.00"}, {"id": "b", "price": "3.50"}])");
       },
       [](const Json& o) {
         const Json& disc = o["data"]["order"]["disc"];
         EXPECT_EQ(disc["total"], "3.50");
         EXPECT_DOUBLE_EQ(disc["total_v"].get<double>(), 3.5);
         EXPECT_EQ(disc["data"]["dollar_disc"]["amount"], "3.50");
         EXPECT_EQ(disc["data"]["dollar_disc"]["value"], "3.50");
       }},
      {"lines within a cent of the subtotal",
       [](Json& p, KhTransformInput&) {
         // The line is 0.005 above the subtotal, too little to become a discount, so the charge of
         // 2 is used. The total gets two decimals, the amount stays as received.
         p["charges"]["discount"] = "2";
         p["items"] = Json::parse(R"([{"id": "a", "price": "20.005"}])");
       },
       [](const Json& o) {
         const Json& disc = o["data"]["order"]["disc"];
         EXPECT_EQ(disc["total"], "2.00") << "the discount charge stays";
         EXPECT_EQ(disc["data"]["dollar_disc"]["amount"], "2");
       }},
      {"no tax, tips or discount", [](Json& p, KhTransformInput&) { p["charges"] = Json{{"subtotal", "20.00"}}; },
       [](const Json& o) {
         // Absent charges still give complete blocks of zero, down to the online tax entry, so
         // their members can be read without a check.
         const Json& money = o["data"]["order"];
         for (const char* block : {"tax", "grat", "disc"}) EXPECT_EQ(money[block]["total"], "0.00") << block;
         EXPECT_EQ(money["tax"]["data"]["online"]["amount"], "0.00");
         EXPECT_EQ(money["grand_total"], "0.00");
       }},
      {"an option counted per item", [](Json& p, KhTransformInput& in) {
         // Counted per item, 3 dishes with 2 eggs each make 6 eggs, and 6 * 2 = 12.00.
         in.workflow["mod_individual_price"] = true;
         p["items"] = Json::parse(R"([{"id": "i1", "name": "Pho", "quantity": 3, "price": "4",
                                        "options": [{"name": "Egg", "price": 2, "quantity": 2}],
                                        "instructions": "No onion"}])");
       },
       [](const Json& o) {
         const Json& subs = khLine(o, 0)["subs"];
         ASSERT_EQ(subs.size(), 2u);
         EXPECT_EQ(subs[0]["count"], "6");
         EXPECT_EQ(subs[0]["sub_total"], "12.00");
         EXPECT_DOUBLE_EQ(subs[0]["sub_total_v"].get<double>(), 12.0);
         EXPECT_EQ(subs[0]["kind"], "MOD");
         EXPECT_EQ(subs[0]["order_id"], "kh-1");
         EXPECT_EQ(subs[1]["kind"], "NOTE");
         EXPECT_EQ(subs[1]["name"], "No onion");
         EXPECT_EQ(subs[1]["unit_price"], "0.00");
       }},
      {"an option counted once", [](Json& p, KhTransformInput&) {
         // Without the flag the 3 dishes do not multiply the option: 2 * 2 = 4.00. The base price
         // of 2 is used, not the 9.
         p["items"] = Json::parse(R"([{"id": "i1", "quantity": 3, "price": "4",
                                        "options": [{"name": "Egg", "base_price": "2", "price": 9, "quantity": 2}]}])");
       },
       [](const Json& o) {
         const Json& subs = khLine(o, 0)["subs"];
         ASSERT_EQ(subs.size(), 1u);
         EXPECT_EQ(subs[0]["count"], "2");
         EXPECT_EQ(subs[0]["unit_price"], "2");
         EXPECT_EQ(subs[0]["sub_total"], "4.00");
       }},
      {"kitchen printers of the item", [](Json&, KhTransformInput&) {},
       [](const Json& o) {
         EXPECT_EQ(khLine(o, 0)["kitchen"], Json::array({"Grill"})) << "a value that is no list routes nothing";
         EXPECT_EQ(khLine(o, 0)["order_id"], "kh-1");
         EXPECT_EQ(khLine(o, 0)["item_id"], "i1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew in each round, so what one case erases is back for the next.
    Json payload = khTestPayload();
    KhTransformInput in = khTestInput();
    c.change(payload, in);
    c.check(transformKhOrder(payload, in));
  }
}

TEST(KhTransformer, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* message;  // part of the failure's text
  };
  const Case cases[] = {
      {"no order", [](Json& p) { p.erase("order"); }, "without order"},
      {"no provider", [](Json& p) { p.erase("provider"); }, "without provider"},
      {"option price abc",
       [](Json& p) { p["items"][0]["options"] = Json::parse(R"([{"name": "x", "price": "abc"}])"); },
       "Invalid double"},
      {"doordash price no number",
       [](Json& p) {
         // The line price has to be divided by the quantity of 2, which needs a number.
         p["provider"]["id"] = "doordash";
         p["items"][0]["quantity"] = 2;
         p["items"][0]["price"] = "n/a";
       },
       "Invalid double"},
      {"quantity not whole", [](Json& p) { p["items"][0]["quantity"] = 1.5; }, "quantity"},
      {"item no map", [](Json& p) { p["items"] = Json::array({"x"}); }, "item"},
      {"time unreadable", [](Json& p) { p["timestamps"]["placed_at"] = "yesterday"; }, "time"},
  };
  for (const Case& c : cases) {
    Json payload = khTestPayload();
    c.change(payload);
    try {
      transformKhOrder(payload, khTestInput());
      // Reached when nothing was thrown. The failure is recorded without leaving the loop, so the
      // other cases still run.
      ADD_FAILURE() << c.name << ": no failure";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace kestrio
