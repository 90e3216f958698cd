// Guest orders against the store's own rules, through the real gateway as a guest's
// client calls it: texts that cannot drive a printer, the store's clock, and the receipts
// the store sends.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include "app/domain/orders/order_temp.h"
#include "app/utils/biz_date.h"
#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// Hyphenated form, 36 characters, used for order uuids and line ids; newPaymentId gives the same
// kind of value as 32 hex digits with no hyphens, which is how the tests write payment ids.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
std::string newPaymentId() { return QUuid::createUuid().toString(QUuid::Id128).toStdString(); }

// Rates and money are decimal strings, while dinein_grat is a plain number. The sales tax must
// stay above zero: the receipt test checks that the tax total is not "0.00", so that its tax line
// proves something.
Json storeFees() {
  return Json{{"tax", "0.0825"},          {"liquor_tax", "0.10"},       {"state_tax", "0.00"},
              {"tax_style_1", false},     {"tax_style_2", false},       {"tax_included", false},
              {"dinein_tax_only", false}, {"cash_tax_included", false}, {"tax_after_disc", false},
              {"price_roundup", false},   {"enable_cd", false},         {"cd", "0.04"},
              {"dinein_grat", 0.0}};
}

// A store that takes unpaid orders (pay_before_order is false), has no lead time and names no time
// zone; tests that need a zone, a lead time or hours add them before publishing. The one active
// fee is a flat 0.50, which the receipt test expects as the fee total.
Json storeSettings() {
  return Json{{"store_name", "Noodle Bar"},
              {"store_addr1", "100 Main St"},
              {"store_city", "Springfield"},
              {"store_state", "IL"},
              {"store_zip", "62701"},
              {"store_radius", "5"},
              {"online_delivery_fee", "3.50"},
              {"online_fees", Json::array({Json{{"name", "Service"}, {"value", "0.50"}, {"type", "$"}, {"active", true}}})},
              {"cash_pay", true},
              {"credit_pay", true},
              {"pay_before_order", false},
              {"online_lead_time_minutes", 0}};
}

// The ids form a chain: POS lists g1, g1 lists c1, c1 lists ramen, and ramen's popup opens top,
// which offers egg and pork from the separate modifier map. ramen() names c1, ramen and egg, so
// renaming one here means renaming it there. A brace list becomes a JSON object only when each
// element is a pair starting with a string, so {"egg", "pork"} is an array.
Json storeMenu() {
  return Json{{"data",
               {{"menu",
                 {{"POS", {{"subs", {"g1"}}}},
                  {"g1", {{"subs", {"c1"}}}},
                  {"c1", {{"name", "Noodles"}, {"subs", {"ramen"}}}},
                  {"ramen",
                   {{"name", "Ramen"},
                    {"prices", {{"unit_price", {{"price", "7.25"}}}}},
                    {"modifier", {{"popup", {{"enable", true}, {"data", {"top"}}}}}}}}}},
                {"modifier",
                 {{"top", {{"name", "Toppings"}, {"min", 0}, {"max", 2}, {"subs", {"egg", "pork"}}}},
                  {"egg", {{"name", "Soft Egg"}, {"prices", {{"unit_price", {{"price", "1.00"}}}}}}},
                  {"pork", {{"name", "Pork"}, {"prices", {{"unit_price", {{"price", "2.50"}}}}}}}}}}}};
}

// Both refusals are compared as whole strings, so a change of wording on the backend has to be
// made here too.
constexpr const char* kUnprintable = "a text holds characters that cannot be printed: please remove them";
constexpr const char* kTimeNotOffered = "this time is not available: please choose another";

// The store and the two guests' tokens are shared by the whole suite, and orders and sent messages
// stay in the database between tests. Settings are the exception: they are published afresh before
// each test. A test that counts something per sender therefore depends on what that sender did in
// earlier tests.
class GuestStoreRules : public ::testing::Test {
 protected:
  // Sign-in happens once per suite. The first guest, ivy, is the default caller of submit(); the
  // second, jack, plays the stranger and later the sender who uses up a message budget.
  static void SetUpTestSuite() {
    store = bt::tenants().storeA;
    const Json session = bt::signInByEmail(QStringLiteral("ivy@rules.example"));
    ASSERT_TRUE(session.contains("access_token")) << session.dump();
    token = QString::fromStdString(session["access_token"].get<std::string>());
    const Json other = bt::signInByEmail(QStringLiteral("jack@rules.example"));
    ASSERT_TRUE(other.contains("access_token")) << other.dump();
    otherToken = QString::fromStdString(other["access_token"].get<std::string>());
  }
  // Publishing replaces the settings document whole, so a zone, hours or cash discount left by the
  // previous test is gone. The round limit is raised because one guest calls very often: the
  // control character test alone makes 133 submit and quote calls.
  void SetUp() override {
    publish(storeSettings(), Json{{"day_start", "04:00"}});
    bt::harness().query("UPDATE app_public.guest_submit_limits SET max_rounds = 100000");
  }

  // Writes the store's rules in two places: the fees and workflow documents, and the online row
  // with settings, menu and an order template. The template is computed here from the same fees
  // and workflow, so the two places agree only when both are written together. Both statements are
  // upserts, so a test may publish again over what SetUp wrote.
  static void publish(const Json& settings, const Json& workflow) {
    // The stored payload wraps the document twice: the outer object names the store, and its data
    // holds the id again beside the document itself.
    for (const auto& [id, doc] : {std::pair<const char*, Json>{"fees", storeFees()}, {"workflow", workflow}})
      bt::harness().query(
          "INSERT INTO app_public.store_settings (store_id, id, payload) VALUES ($1::uuid, $2, $3::jsonb) "
          "ON CONFLICT (store_id, id) DO UPDATE SET payload = EXCLUDED.payload",
          {store, QString::fromLatin1(id),
           QString::fromStdString(Json{{"store_id", store.toStdString()}, {"data", {{"id", id}, {"data", doc}}}}.dump())});
    kestrio::OrderTemplateInput in;
    in.storeId = store.toStdString();
    in.fees = storeFees();
    in.workflow = workflow;
    bt::harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
        "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb) ON CONFLICT (store_id) DO UPDATE "
        "SET settings = EXCLUDED.settings, menu = EXCLUDED.menu, order_template = EXCLUDED.order_template",
        {store, QString::fromStdString(settings.dump()), QString::fromStdString(storeMenu().dump()),
         QString::fromStdString(kestrio::orderTemplate(in).dump())});
  }
  // The jsonb || operator replaces a top-level key whole and merges nothing below it: setting
  // store_hours drops the former hours entirely, while other settings, the menu and the template
  // stay. It updates only, so the store's row must have been published first.
  static void setSetting(const char* key, const Json& value) {
    bt::harness().query(
        "UPDATE app_public.online_settings SET settings = settings || jsonb_build_object($2::text, $3::jsonb) "
        "WHERE store_id = $1",
        {store, QString::fromLatin1(key), QString::fromStdString(value.dump())});
  }

  // Each call makes a new line id, so two ramen in one order are two separate lines. With the egg
  // the line comes to 7.25 + 1.00 = 8.25 before tax.
  static Json ramen(bool egg = false) {
    Json subs = Json::array();
    if (egg) subs.push_back(Json{{"id", "egg"}, {"count", "1"}});
    return Json{{"id", newId()}, {"item_id", "ramen"}, {"cat_id", "c1"}, {"count", "1"}, {"subs", subs}};
  }
  // A web order's request as the site sends it.
  static Json request(const std::string& kind, std::vector<Json> lines) {
    // One uuid goes into both p_uuid and the document's own uuid. Tests read it back from p_uuid
    // to find the order's rows, ask for its receipt or pay for it.
    const std::string uuid = newId();
    Json customer{{"name", "Ivy"}, {"phone", "5550100"}, {"email", "ivy@rules.example"}, {"cust_msg", "ring twice"}};
    // Only a delivery carries an address. The control character test uses this kind so that its
    // address fields start out with real text.
    if (kind == "delivery")
      customer.update(Json{{"addr1", "12 Oak Ave"}, {"addr2", "Apt 2"}, {"city", "Springfield"}, {"state", "IL"},
                           {"zip", "62702"}});
    // The status stands here and again in p_status, so a test that changes one changes both, as
    // the held order does. The order is ASAP and has no service_time; a scheduled order sets both
    // service_kind and service_time.
    Json data{{"uuid", uuid},
              {"store_id", store.toStdString()},
              {"status", "submitted"},
              {"kind", kind},
              {"service_kind", "ASAP"},
              {"data", {{"details", Json::array()}, {"pay", Json::array()}, {"customer", customer}}}};
    for (Json& l : lines) data["data"]["details"].push_back(std::move(l));
    return Json{{"p_uuid", uuid},          {"p_store_id", store.toStdString()}, {"p_table_id", nullptr},
                {"p_status", "submitted"}, {"p_data", data},                    {"p_customer_phone", "5550100"},
                {"p_customer_name", "Ivy"}};
  }
  // The default argument is evaluated at each call, so it picks up the token signed in by
  // SetUpTestSuite and not the empty string the member starts with.
  static bt::Reply submit(const Json& args, const QString& who = token) {
    return bt::post("/rest/v1/rpc/submit_online_order", args, bt::userHeaders(who));
  }
  // Refusals may carry their text under message or under error; message wins when both are
  // present. Any other body comes back raw, so a failed comparison still prints what the gateway
  // sent.
  static std::string message(const bt::Reply& r) {
    const Json body = r.json();
    if (body.is_object() && body.contains("message")) return body["message"].get<std::string>();
    if (body.is_object() && body.contains("error")) return body["error"].get<std::string>();
    return r.body.toStdString();
  }
  // Reads the order as filed for the station, with its business day and daily number. A missing
  // row gives a null Json, which the tests use as proof that a refused order was not filed.
  static Json stationRow(const std::string& uuid) {
    const Json rows = bt::harness().query("SELECT data, y_m_d, daily_seq FROM app_public.order_tb WHERE id = $1",
                                          {QString::fromStdString(uuid)});
    return rows.empty() ? Json() : rows[0];
  }
  // Reads the online order's own row, not the station's, and returns just its document, or null
  // when the uuid is unknown.
  static Json stored(const std::string& uuid) {
    const Json rows = bt::harness().query("SELECT data FROM app_public.online_order_tb WHERE uuid = $1",
                                          {QString::fromStdString(uuid)});
    return rows.empty() ? Json() : rows[0]["data"];
  }

  static inline QString store;
  static inline QString token, otherToken;
};

// ---- Texts a guest types -------------------------------------------------------------

TEST_F(GuestStoreRules, AGuestTextWithAControlCharacterIsRefusedWhileANoteKeepsItsLines) {
  struct Case {
    const char* name;
    std::string control;
    // For the two note places this is the text expected after the order is stored. A null pointer
    // means that the characters are refused there as they are in the other fields.
    const char* typed;  // what a note keeps of it; none: refused in a note too
  };
  // The ESC literal is split in two because a hex escape takes every hex digit that follows:
  // written in one piece, the d would become part of the escape. The C1 control is one character,
  // U+009B, in two UTF-8 bytes, so a test of single bytes below 0x20 would not find it. CR LF must
  // come out as one line feed, not two.
  const Case controls[] = {
      {"ESC", "\x1b" "d\x7f", nullptr}, {"DEL", "\x7f", nullptr}, {"C1", "\xc2\x9b", nullptr},
      {"line feed", "\nno nuts", "\nno nuts"}, {"CR LF", "\r\nno nuts", "\nno nuts"},
      {"CR", "\rno nuts", "\nno nuts"},        {"TAB", "\tno nuts", " no nuts"},
  };
  // The pointer is applied to p_data, not to the whole request. The note flag marks the places
  // where line breaks and tabs are kept in some form.
  struct Place {
    const char* name;
    Json::json_pointer at;
    bool note;
  };
  const std::vector<Place> places = {
      {"name", Json::json_pointer("/data/customer/name"), false},
      {"phone", Json::json_pointer("/data/customer/phone"), false},
      {"e-mail", Json::json_pointer("/data/customer/email"), false},
      {"addr1", Json::json_pointer("/data/customer/addr1"), false},
      {"addr2", Json::json_pointer("/data/customer/addr2"), false},
      {"city", Json::json_pointer("/data/customer/city"), false},
      {"state", Json::json_pointer("/data/customer/state"), false},
      {"zip", Json::json_pointer("/data/customer/zip"), false},
      {"note", Json::json_pointer("/data/customer/cust_msg"), true},
      {"line note", Json::json_pointer("/data/details/0/note"), true},
  };
  for (const Place& place : places) {
    for (const Case& c : controls) {
      Json args = request("delivery", {ramen()});
      // Indexing by pointer creates a missing member as null. That happens for the line note,
      // which ramen() does not set, so that place starts from "No onions" while the others start
      // from the request's own text.
      Json& at = args["p_data"][place.at];
      const std::string before = at.is_string() ? at.get<std::string>() : std::string("No onions");
      // The control is appended to valid text, so it is the only reason for a refusal. For the
      // customer's note, "ring twice" with "\r\nno nuts" is sent and "ring twice\nno nuts" must be
      // stored.
      at = before + c.control;
      const std::string uuid = args["p_uuid"].get<std::string>();
      if (place.note && c.typed) {
        const bt::Reply r = submit(args);
        ASSERT_EQ(r.status, 200) << place.name << ", " << c.name << ": " << r.body.toStdString();
        const Json order = stored(uuid);
        const std::string kept = before + c.typed;
        // The two notes are stored differently. The customer's stays in its field, while a line's
        // note becomes an entry of kind NOTE among the line's subs with the text as its name, so
        // it has to be searched for.
        if (std::string(place.name) == "note") {
          EXPECT_EQ(order["data"]["customer"]["cust_msg"], kept) << c.name;
        } else {
          bool found = false;
          for (const Json& sub : order["data"]["details"][0]["subs"])
            found = found || (sub["kind"] == "NOTE" && sub["name"] == kept);
          EXPECT_TRUE(found) << c.name << ": " << order["data"]["details"][0].dump();
        }
        continue;
      }
      // The quote must refuse the same text as the submit with the same message, so a guest learns
      // of it before paying. Afterwards the station must have no row for the uuid.
      for (const char* rpc : {"submit_online_order", "quote_online_order"}) {
        const bt::Reply r = bt::post(QStringLiteral("/rest/v1/rpc/%1").arg(QLatin1String(rpc)), args,
                                     bt::userHeaders(token));
        EXPECT_EQ(r.status, 400) << place.name << ", " << c.name << ", " << rpc << ": " << r.body.toStdString();
        EXPECT_EQ(message(r), kUnprintable) << place.name << ", " << c.name << ", " << rpc;
      }
      EXPECT_TRUE(stationRow(uuid).is_null()) << place.name << ", " << c.name;
    }
  }
  // The same order with printable texts in every script is taken.
  Json honest = request("delivery", {ramen()});
  // Guards against a filter that is too wide: these texts are full of bytes above 0x7f, and the
  // emoji takes four bytes in UTF-8, yet none of them is a control character.
  honest["p_data"]["data"]["customer"]["name"] = "Ngọc Ánh 李";
  honest["p_data"]["data"]["details"][0]["note"] = "ít cay, 少辣 🌶";
  const bt::Reply taken = submit(honest);
  ASSERT_EQ(taken.status, 200) << taken.body.toStdString();
  EXPECT_EQ(stored(honest["p_uuid"].get<std::string>())["data"]["customer"]["name"], "Ngọc Ánh 李");
}

// ---- The store's clock ---------------------------------------------------------------

// The store's business day of now in a zone, with the store's day start.
std::string storeDay(const QTimeZone& zone, const char* dayStart) {
  // The expected day comes from the app's own y_m_d helper, fed with the zone's wall clock. The
  // tests therefore check which clock the gateway uses, not the day rule itself.
  return kestrio::y_m_d(Json{{"day_start", dayStart}}, QDateTime::currentDateTime().toTimeZone(zone));
}

// An ASAP order is filed, timed and numbered on the store's clock, whatever the gateway's
// zone: Honolulu late in the evening is still today there, and a store twelve hours from
// the server is a day apart from it for half of every day.
TEST_F(GuestStoreRules, AnAsapOrderTakesTheStoresDayTimeAndSeries) {
  const QTimeZone server = QTimeZone::systemTimeZone();
  // A whole-hour zone twelve hours from the server's own offset (Etc/GMT-N is N hours east).
  const int serverHours = server.offsetFromUtc(QDateTime::currentDateTime()) / 3600;
  // Offsets run from -12 to +14, so the twelve hours are added where they fit and taken away where
  // they do not. A server at -5 gives +7, while one at +8 would give 20 and so gets -4. The
  // integer division above drops a half hour: +5:30 counts as 5 and gives -7.
  const int farHours = serverHours + 12 > 14 ? serverHours - 12 : serverHours + 12;
  // The sign in these zone names is reversed: seven hours east is Etc/GMT-7, four hours west is
  // Etc/GMT+4. Zero has a name without a number.
  const std::string far = farHours == 0 ? "Etc/GMT" : "Etc/GMT" + std::string(farHours > 0 ? "-" : "+") +
                                                          std::to_string(std::abs(farHours));
  const std::vector<std::string> zones = {"Pacific/Honolulu", far, "Etc/GMT+12", "Etc/GMT-12", "Pacific/Kiritimati"};
  // Counts the zones whose business day differs from the server's. Were it zero, an order filed on
  // the server's day would pass the day checks in every zone, so the last check of the test
  // demands at least one.
  int daysApart = 0;
  for (const std::string& name : zones) {
    const char* id = name.c_str();
    const QTimeZone zone(id);
    ASSERT_TRUE(zone.isValid()) << id;
    Json settings = storeSettings();
    settings["store_timezone"] = id;
    publish(settings, Json{{"day_start", "04:00"}});
    const Json args = request("pickup", {ramen()});
    const std::string uuid = args["p_uuid"].get<std::string>();
    const std::string day = storeDay(zone, "04:00");
    // Reads the counter of the store's day, whose key is the day followed by ":onlineorder".
    // Before the first order of that day there is no row and the result is null, so going from
    // null to a number also counts as the series having moved.
    const auto lastOfSeries = [&]() -> Json {
      const Json rows = bt::harness().query(
          "SELECT last_seq FROM app_public.daily_seq_counters WHERE store_id = $1::uuid AND series = $2",
          {store, QString::fromStdString(day + ":onlineorder")});
      return rows.empty() ? Json() : rows[0]["last_seq"];
    };
    // Must be read before the submit, since the check after it only asks whether the counter
    // changed.
    const Json before = lastOfSeries();
    const bt::Reply r = submit(args);
    ASSERT_EQ(r.status, 200) << id << ": " << r.body.toStdString();
    const Json row = stationRow(uuid);
    ASSERT_FALSE(row.is_null()) << id;
    EXPECT_EQ(row["y_m_d"], day) << id;
    EXPECT_EQ(row["data"]["y_m_d"], day) << id;
    // The ASAP time is the store's wall clock, to the minute.
    const QDateTime asap =
        QDateTime::fromString(QString::fromStdString(row["data"]["service_time"].get<std::string>()),
                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(asap.isValid()) << id;
    const QDateTime wall = QDateTime::currentDateTime().toTimeZone(zone);
    // Both times are rebuilt from date and clock time alone, without their zone, so the difference
    // is between what two wall clocks show. A time cut to the minute may be up to 59 seconds
    // behind, and the call itself takes time: 120 seconds leaves room for both, while a wrong zone
    // would be off by far more.
    EXPECT_LE(std::abs(QDateTime(asap.date(), asap.time()).secsTo(QDateTime(wall.date(), wall.time()))), 120) << id;
    // Numbered from the store's day's series: that series moved.
    EXPECT_NE(lastOfSeries(), before) << id;
    EXPECT_GE(row["daily_seq"].get<int>(), 600) << id;
    if (day != storeDay(server, "04:00")) ++daysApart;
  }
  EXPECT_GT(daysApart, 0) << "at every hour one of these zones is on another business day than the server";
}

// A whole-hour zone by its offset east of UTC (Etc/GMT-N is N hours east).
std::string hourZone(int hoursEast) {
  // Gives "Etc/GMT-7" for 7 and "Etc/GMT+5" for -5. Such zones exist from -12 to 14; beyond that
  // the name is not valid, which the callers assert.
  return hoursEast == 0  ? std::string("Etc/GMT")
         : hoursEast > 0 ? "Etc/GMT-" + std::to_string(hoursEast)
                         : "Etc/GMT+" + std::to_string(-hoursEast);
}

// A store's zone near its midday: then slots around now lie inside its day.
int middayHoursEast() { return 12 - QDateTime::currentDateTimeUtc().time().hour(); }

// Another zone whose wall clock an hour ahead is no slot of the store's: four hours behind
// it (the time has passed there), or where that zone does not exist, a day ahead of it
// (a day the store's hours leave closed). A fixed zone such as Honolulu is the store's own
// zone for two hours of every day.
std::string otherZone(int storeHoursEast) {
  // A store at +3 gets -1. A store at -9 would need -13, which does not exist, so it gets +14, 23
  // hours ahead: 13:30 at the store is 12:30 on the next day there.
  return storeHoursEast - 4 >= -12 ? hourZone(storeHoursEast - 4) : hourZone(14);
}

TEST_F(GuestStoreRules, SlotsAreTheStoresAfterItsLeadTimeAndAsapNotOnAClosedDay) {
  // The offset is 12 minus the UTC hour, from +12 at midnight down to -11 at 23, so the store's
  // clock reads between 12:00 and 12:59. An hour ahead is then still the same date, well after the
  // 04:00 day start and before closing.
  const int east = middayHoursEast();
  const std::string storeZone = hourZone(east);
  const QTimeZone zone(storeZone.c_str());
  ASSERT_TRUE(zone.isValid()) << storeZone;
  const QTimeZone other(otherZone(east).c_str());
  ASSERT_TRUE(other.isValid()) << otherZone(east);
  const QDateTime now = QDateTime::currentDateTime().toTimeZone(zone);
  static const char* days[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
  // Qt numbers the days from Monday as 1 to Sunday as 7, hence the subtraction. Only today gets an
  // entry in the hours, which leaves every other weekday without one.
  const std::string today = days[now.date().dayOfWeek() - 1];
  Json settings = storeSettings();
  settings["store_timezone"] = storeZone;
  // Lies between the two slots that are tried: slot(10) is at most 15 minutes ahead and slot(60)
  // at least 59, so rounding cannot move either across the limit.
  settings["online_lead_time_minutes"] = 45;
  settings["store_hours"] = Json{{today, {{"enabled", true}, {"slots", {{{"open", "00:00"}, {"close", "23:59"}}}}}}};
  publish(settings, Json{{"day_start", "04:00"}});

  // A slot on the store's clock: minutes from now, rounded up to five.
  auto slot = [&](int minutes) {
    // Works from the now captured once above, so slot(60) gives the same value in the case table
    // and in the later comparison, however long the requests take.
    QDateTime t = now.addSecs(minutes * 60);
    t = QDateTime(t.date(), QTime(t.time().hour(), t.time().minute()), zone);
    // Adds nothing when the minute is already a multiple of five: minute 3 gets 2, minute 5 gets
    // 0, minute 58 gets 2 and carries into the next hour. The line before has cut the seconds.
    return t.addSecs(((5 - t.time().minute() % 5) % 5) * 60);
  };
  const QString wall = QStringLiteral("yyyy-MM-dd HH:mm:ss");
  const QString iso = QStringLiteral("yyyy-MM-ddTHH:mm:ss");
  struct Case {
    const char* name;
    std::string serviceTime;
    bool taken;
  };
  // Only bare wall clock text is taken, with a space or a T in the middle. Qt::ISODate appends the
  // offset of a zoned time, or Z for UTC, so those cases are refused even where they name exactly
  // the instant that is accepted without a suffix.
  const std::vector<Case> cases = {
      {"an hour ahead on the store's clock", slot(60).toString(wall).toStdString(), true},
      {"inside the lead time", slot(10).toString(wall).toStdString(), false},
      {"now", slot(0).toString(wall).toStdString(), false},
      {"an hour ahead, as ISO text", slot(60).toString(iso).toStdString(), true},
      {"an hour ahead with the store's own offset", slot(60).toString(Qt::ISODate).toStdString(), false},
      {"an hour ahead marked UTC", slot(60).toString(iso).toStdString() + "Z", false},
      {"an hour ahead in UTC", slot(60).toUTC().toString(Qt::ISODate).toStdString(), false},
      {"an hour ahead as another zone's wall clock",
       slot(60).toTimeZone(other).toString(wall).toStdString(), false},
  };
  for (const Case& c : cases) {
    Json args = request("pickup", {ramen()});
    args["p_data"]["service_kind"] = "SCHEDULED";
    args["p_data"]["service_time"] = c.serviceTime;
    const bt::Reply r = submit(args);
    if (c.taken) {
      ASSERT_EQ(r.status, 200) << c.name << ": " << c.serviceTime << ": " << r.body.toStdString();
      const Json row = stationRow(args["p_uuid"].get<std::string>());
      // The ISO case must be stored with the space as well, so both accepted spellings end up as
      // the same text.
      EXPECT_EQ(row["data"]["service_time"], slot(60).toString(wall).toStdString()) << c.name;
      EXPECT_EQ(row["data"]["service_kind"], "SCHEDULED") << c.name;
    } else {
      EXPECT_EQ(r.status, 400) << c.name << ": " << c.serviceTime << ": " << r.body.toStdString();
      EXPECT_EQ(message(r), kTimeNotOffered) << c.name;
    }
  }

  // As soon as possible: taken on an open day, refused on a day the hours mark closed.
  for (const bool open : {true, false}) {
    // The slots stay listed in both rounds and only enabled changes, so the flag alone has to
    // close the day. The 45 minute lead time is still set and must not keep an ASAP order from
    // being taken.
    setSetting("store_hours", Json{{today, {{"enabled", open}, {"slots", {{{"open", "00:00"}, {"close", "23:59"}}}}}}});
    const bt::Reply r = submit(request("pickup", {ramen()}));
    if (open) {
      EXPECT_EQ(r.status, 200) << r.body.toStdString();
    } else {
      EXPECT_EQ(r.status, 400) << r.body.toStdString();
      EXPECT_EQ(message(r), kTimeNotOffered);
    }
  }
}

// ---- Receipts the store sends --------------------------------------------------------

// The PDF's text as a reader extracts it (poppler's pdftotext, keeping the layout), one
// line each, runs of spaces made one.
std::vector<std::string> pdfLines(const QByteArray& pdf) {
  // The directory and the file in it are removed when this goes out of scope, after the reader has
  // finished. Any failure, such as pdftotext not being installed, gives an empty list, which the
  // callers assert against.
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("receipt.pdf")));
  if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return {};
  // Closing flushes Qt's write buffer; without it the other process could read an incomplete file.
  file.close();
  QProcess reader;
  reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
  if (!reader.waitForFinished(30000) || reader.exitCode() != 0) return {};
  std::vector<std::string> out;
  // Folding the spaces lets the tests compare whole lines: a name and a price set far apart on the
  // page become "1 Ramen 7.25". Blank lines are dropped.
  for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n'))
    if (const QString text = line.simplified(); !text.isEmpty()) out.push_back(text.toStdString());
  return out;
}

// The file a receipt link names, as the gateway serves it.
QByteArray fetchReceipt(const std::string& link) {
  // The link carries the store's public address, which the test cannot reach, so the address is
  // cut off and the rest is asked of the gateway under test. The anonymous headers show that the
  // link works without the guest's session. A foreign address or a status other than 200 gives
  // empty bytes.
  const std::string prefix = "https://pages.example.test";
  if (link.rfind(prefix, 0) != 0) return {};
  const bt::Reply r = bt::get(QString::fromStdString(link.substr(prefix.size())), bt::anonHeaders());
  return r.status == 200 ? r.body : QByteArray();
}

// The headers decide who is asking, which lets one helper serve the owner, a stranger and an
// anonymous caller. Keys in extra replace those of the same name in the body.
bt::Reply askReceipt(const std::string& uuid, const bt::Headers& h, const Json& extra = Json::object()) {
  Json body{{"store_id", bt::tenants().storeA.toStdString()}, {"order_id", uuid}};
  body.update(extra);
  return bt::post("/functions/v1/guest-receipt", body, h);
}

// A card-paid order with a tip and a modifier: the receipt is the backend's copy of what
// was paid, whatever the device's copy says.
TEST_F(GuestStoreRules, TheReceiptShowsWhatTheStoreTookAndPaid) {
  Json args = request("pickup", {ramen(true)});
  // The tip must be in the request before the quote, because the quoted amount is what the card is
  // charged.
  args["p_data"]["data"]["order"] = Json{{"grat", {{"data", {{"tip", {{"value", "2.00"}, {"kind", "$"}}}}}}}};
  args["p_data"]["data"]["customer"]["name"] = "Ivy";
  const std::string uuid = args["p_uuid"].get<std::string>();
  const bt::Reply quote = bt::post("/rest/v1/rpc/quote_online_order", args, bt::userHeaders(token));
  ASSERT_EQ(quote.status, 200) << quote.body.toStdString();
  const std::string due = quote.json()["amount_due"].get<std::string>();
  const std::string paymentId = newPaymentId();
  // The order is not filed yet at this point, so the charge carries the same document that was
  // quoted. The sequence is quote, charge, then submit with the payment listed; the amount due is
  // text in the quote and is sent as a number here.
  const bt::Reply charge = bt::post("/functions/v1/magensa-checkout",
                                    Json{{"store_id", store.toStdString()},
                                         {"order_id", uuid},
                                         {"payment_id", paymentId},
                                         {"amount", std::stod(due)},
                                         {"card_number", "4111111111111111"},
                                         {"expiration", "1230"},
                                         {"cvv", "123"},
                                         {"card_holder_name", "Ivy Guest"},
                                         {"order", args["p_data"]}},
                                    bt::userHeaders(token));
  ASSERT_EQ(charge.status, 200) << charge.body.toStdString();
  // The payment's id ties the order to the charge made above. The entry names no amount.
  args["p_data"]["data"]["pay"].push_back(Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  // What the device's copy claims is never read.
  args["p_data"]["daily_seq"] = 7;
  args["p_data"]["data"]["order"]["grand_total"] = "0.00";
  const bt::Reply placed = submit(args);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  const Json station = stationRow(uuid);
  // A reference into station, which has to outlive it. The expected tax, fee and grand total are
  // read from this row, so the test checks that the receipt agrees with the station and not how
  // the sums are made.
  const Json& block = station["data"]["data"]["order"];

  const bt::Reply r = askReceipt(uuid, bt::userHeaders(token));
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  const std::string ticket = r.json()["ticket"].get<std::string>();
  EXPECT_EQ(ticket, std::to_string(station["daily_seq"].get<int>())) << "the order's backend number";
  const std::string link = r.json()["link"].get<std::string>();
  EXPECT_NE(link.find("_" + uuid + "_" + ticket + ".pdf"), std::string::npos) << link;
  const QByteArray pdf = fetchReceipt(link);
  ASSERT_TRUE(pdf.startsWith("%PDF-")) << link;
  const std::vector<std::string> lines = pdfLines(pdf);
  ASSERT_FALSE(lines.empty()) << "pdftotext reads the receipt";
  // Compares whole lines, so "Paid" alone and "Paid" with an amount are two different lines, and
  // both are required below.
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  const auto money = [](const Json& v) { return "$" + v.get<std::string>(); };
  const std::string shown = ::testing::PrintToString(lines);
  EXPECT_TRUE(has("Pickup # " + ticket)) << shown;
  EXPECT_TRUE(has("Paid")) << shown;
  EXPECT_TRUE(has("1 Ramen 7.25")) << shown;
  EXPECT_TRUE(has("Soft Egg 1.00")) << "the modifier: " << shown;
  EXPECT_TRUE(has("Tax " + money(block["tax"]["total"]))) << "the backend's tax: " << shown;
  EXPECT_TRUE(has("Gratuity $2.00")) << "the guest's tip: " << shown;
  EXPECT_TRUE(has("Fee " + money(block["fee"]["total"]))) << "the fees, as the station's receipt shows them: " << shown;
  EXPECT_EQ(block["fee"]["total"], "0.50");
  EXPECT_TRUE(has("Grand Total " + money(block["grand_total"]))) << "the station's grand total: " << shown;
  EXPECT_TRUE(has("Paid " + money(block["grand_total"]))) << shown;
  // The rfind from position 0 tests for a prefix, so a line starting with these words fails
  // whatever amount follows.
  EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("Amount Due", 0) == 0; }))
      << shown;
  EXPECT_NE(block["tax"]["total"], "0.00");

  // The message links that file under that number; another number is refused.
  const std::string to = "+15550120001";
  // The refused number 7 is the one the device's copy claimed above. It is sent first, so the
  // single outbox row checked after the loop shows that the refused message left nothing behind.
  for (const auto& [number, status] : {std::pair{std::string("7"), 403}, std::pair{ticket, 200}}) {
    const bt::Reply sent = bt::post(
        "/functions/v1/send-sms",
        Json{{"type", "receipt"},
             {"store_id", store.toStdString()},
             {"to", Json::array({to})},
             {"body", "Your #" + number + " receipt from Noodle Bar: " + link},
             {"order_id", uuid}},
        bt::userHeaders(token));
    EXPECT_EQ(sent.status, status) << number << ": " << sent.body.toStdString();
  }
  EXPECT_EQ(bt::harness().query("SELECT 1 FROM dev.outbox WHERE recipient = $1", {QString::fromStdString(to)}).size(),
            1u);
}

// Under the online cash discount a card pays the card price: the reply, the quote after
// payment and the receipt say what the card was charged, and name the surcharge in it.
TEST_F(GuestStoreRules, PaidIsWhatTheCardWasChargedUnderTheCashDiscount) {
  Json settings = storeSettings();
  // The discount is switched on by publishing the settings again over what SetUp wrote; the name
  // given here is the label expected in the replies and on the receipt.
  settings["online_cd"] = Json{{"active", true}, {"rate", "4"}, {"name", "Card Fee"}};
  publish(settings, Json{{"day_start", "04:00"}});
  Json args = request("pickup", {ramen(true), ramen()});
  const std::string uuid = args["p_uuid"].get<std::string>();
  const bt::Reply quote = bt::post("/rest/v1/rpc/quote_online_order", args, bt::userHeaders(token));
  ASSERT_EQ(quote.status, 200) << quote.body.toStdString();
  const std::string due = quote.json()["amount_due"].get<std::string>();
  // Kept from the quote taken before payment, so that the replies and the receipt can be held to
  // what the guest was told at that time.
  const std::string surcharge = quote.json()["card_surcharge"]["amount"].get<std::string>();
  const std::string paymentId = newPaymentId();
  const bt::Reply charge = bt::post("/functions/v1/magensa-checkout",
                                    Json{{"store_id", store.toStdString()},
                                         {"order_id", uuid},
                                         {"payment_id", paymentId},
                                         {"amount", std::stod(due)},
                                         {"card_number", "4111111111111111"},
                                         {"expiration", "1230"},
                                         {"cvv", "123"},
                                         {"card_holder_name", "Ivy Guest"},
                                         {"order", args["p_data"]}},
                                    bt::userHeaders(token));
  ASSERT_EQ(charge.status, 200) << charge.body.toStdString();
  args["p_data"]["data"]["pay"].push_back(Json{{"id", paymentId}, {"kind", "magensa_manual"}, {"status", "APPROVED"}});
  const bt::Reply placed = submit(args);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  const bt::Reply after = bt::post("/rest/v1/rpc/quote_online_order", args, bt::userHeaders(token));
  ASSERT_EQ(after.status, 200) << after.body.toStdString();
  const std::string grand = placed.json()["grand_total"].get<std::string>();
  // If the two prices were equal, the checks below could not tell whether paid means the card
  // price or the cash price.
  ASSERT_NE(grand, due) << "the card price is above the grand total";
  for (const auto& [name, reply] : {std::pair{"the reply", placed.json()}, std::pair{"the quote after", after.json()}}) {
    EXPECT_EQ(reply["paid"], due) << name << ": " << reply.dump();
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // commas inside them would split the macro's arguments.
    EXPECT_EQ(reply["surcharge_paid"], (Json{{"name", "Card Fee"}, {"amount", surcharge}})) << name;
    EXPECT_EQ(reply["amount_due"], "0.00") << name;
  }

  const bt::Reply r = askReceipt(uuid, bt::userHeaders(token));
  ASSERT_EQ(r.status, 200) << r.body.toStdString();
  const std::vector<std::string> lines = pdfLines(fetchReceipt(r.json()["link"].get<std::string>()));
  ASSERT_FALSE(lines.empty()) << "pdftotext reads the receipt";
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  const std::string shown = ::testing::PrintToString(lines);
  EXPECT_TRUE(has("Pay by Cash $" + grand)) << "the cash price: " << shown;
  EXPECT_TRUE(has("Card Fee $" + surcharge)) << shown;
  EXPECT_TRUE(has("Pay by Credit $" + due)) << "the card price: " << shown;
  EXPECT_TRUE(has("Paid $" + due)) << "what the card statement says: " << shown;
  EXPECT_TRUE(has("incl. Card Fee $" + surcharge)) << "the surcharge collected, named: " << shown;
  EXPECT_TRUE(has("CREDIT $" + due)) << shown;
  EXPECT_TRUE(has("Paid")) << shown;
}

TEST_F(GuestStoreRules, OnlyAnOrderTheStoreTookHasAReceiptAndOnlyItsOwnFileIsLinked) {
  // Held for a hosted checkout that has not been paid: no receipt.
  Json held = request("pickup", {ramen()});
  held["p_status"] = "pending_payment";
  held["p_data"]["status"] = "pending_payment";
  held["p_data"]["data"]["pay"].push_back(
      Json{{"id", newPaymentId()}, {"kind", "codepay_hosted"}, {"status", "PENDING"}});
  const bt::Reply placed = submit(held);
  ASSERT_EQ(placed.status, 200) << placed.body.toStdString();
  const std::string heldId = held["p_uuid"].get<std::string>();
  // Makes sure the order really was stored as held, so that the 409 below comes from the missing
  // payment and not from an unknown order.
  ASSERT_EQ(stored(heldId)["data"]["details"][0]["hold_for"], "payment");
  const bt::Reply refused = askReceipt(heldId, bt::userHeaders(token));
  EXPECT_EQ(refused.status, 409) << refused.body.toStdString();

  // A taken order: its own guest, a stranger, an anonymous caller.
  const Json taken = request("pickup", {ramen()});
  const std::string id = taken["p_uuid"].get<std::string>();
  const bt::Reply ok = submit(taken);
  ASSERT_EQ(ok.status, 200) << ok.body.toStdString();
  // A stranger and an anonymous caller get 403 for an order that does have a receipt, unlike the
  // 409 its own guest gets for an order still held.
  EXPECT_EQ(askReceipt(id, bt::userHeaders(otherToken)).status, 403);
  EXPECT_EQ(askReceipt(id, bt::anonHeaders()).status, 403);
  const bt::Reply mine = askReceipt(id, bt::userHeaders(token));
  ASSERT_EQ(mine.status, 200) << mine.body.toStdString();
  const std::string ticket = mine.json()["ticket"].get<std::string>();
  ASSERT_FALSE(ticket.empty());

  // A message of the held order, or one linking a file the backend did not lay out.
  auto sms = [&](const std::string& order, const std::string& link, const std::string& number) {
    // With an empty number the text reads "Your receipt from Noodle Bar", for the held order that
    // has no ticket to name.
    return bt::post("/functions/v1/send-sms",
                    Json{{"type", "receipt"},
                         {"store_id", store.toStdString()},
                         {"to", Json::array({"+15550120002"})},
                         {"body", "Your" + (number.empty() ? "" : " #" + number) + " receipt from Noodle Bar: " + link},
                         {"order_id", order}},
                    bt::userHeaders(token));
  };
  const std::string base = "https://pages.example.test/receipt/" + store.toStdString() + "/";
  // Both made-up links have the right host, store and order id in the name, so the form of the
  // link alone must not be enough to have it sent.
  EXPECT_EQ(sms(heldId, base + "1767000000000_" + heldId + ".pdf", "").status, 403);
  EXPECT_EQ(sms(id, base + "1767000000000_" + id + "_" + ticket + ".pdf", ticket).status, 403)
      << "a file the backend never laid out";
  // A guest no longer files a receipt of its own.
  const bt::Reply upload = bt::send(
      "POST", QString::fromStdString("/storage/v1/object/receipts/" + store.toStdString() + "/1767000000001_" + id +
                                     "_" + ticket + ".pdf"),
      "%PDF-1.4\n%%EOF\n", bt::with(bt::userHeaders(token), "Content-Type", "application/pdf"));
  EXPECT_GE(upload.status, 400) << upload.body.toStdString();
  // The same order and number with the link the backend returned goes through, which shows that
  // the refusals above were about the file.
  EXPECT_EQ(sms(id, mine.json()["link"].get<std::string>(), ticket).status, 200);
}

// One sender spends at most its share of the store's day budget, even one whose account
// has history (not counted by its address).
TEST_F(GuestStoreRules, EachSenderHasItsShareOfTheStoresDayBudget) {
  // The loop offers up to 8 x 3 = 24 messages and stops after the order in which one is refused.
  // Six orders send 18, the seventh sends two more and has its third refused, which gives exactly
  // 20. That holds only while this sender has sent no message in an earlier test.
  int sent = 0, refused = 0;
  for (int i = 0; i < 8 && refused == 0; ++i) {
    const Json args = request("pickup", {ramen()});
    const std::string id = args["p_uuid"].get<std::string>();
    ASSERT_EQ(submit(args, otherToken).status, 200);
    // Moving the first order two days back gives the account its history. It has to happen before
    // the first message is sent.
    if (i == 0)
      bt::harness().query(
          "UPDATE app_public.online_order_tb SET created_at = now() - interval '2 days' WHERE uuid = $1",
          {QString::fromStdString(id)});
    const bt::Reply receipt = askReceipt(id, bt::userHeaders(otherToken));
    ASSERT_EQ(receipt.status, 200) << receipt.body.toStdString();
    const std::string link = receipt.json()["link"].get<std::string>();
    const std::string ticket = receipt.json()["ticket"].get<std::string>();
    for (int k = 0; k < 3; ++k) {
      const bt::Reply r = bt::post(
          "/functions/v1/send-sms",
          Json{{"type", "receipt"},
               {"store_id", store.toStdString()},
               {"to", Json::array({"+1555013" + std::to_string(1000 + i * 3 + k)})},
               {"body", "Your #" + ticket + " receipt from Noodle Bar: " + link},
               {"order_id", id}},
          bt::userHeaders(otherToken));
      (r.status == 200 ? sent : refused) += 1;
      // A refusal for another reason, such as a bad link or number, fails here instead of passing
      // as a spent budget.
      if (r.status != 200) EXPECT_EQ(r.status, 429) << r.body.toStdString();
    }
  }
  EXPECT_EQ(sent, 20) << "twenty messages a day per sender";
  EXPECT_GT(refused, 0);
  // Another guest of the store, from an address of its own, still sends.
  const Json args = request("pickup", {ramen()});
  const std::string id = args["p_uuid"].get<std::string>();
  ASSERT_EQ(submit(args).status, 200);
  const bt::Reply receipt = askReceipt(id, bt::userHeaders(token));
  ASSERT_EQ(receipt.status, 200) << receipt.body.toStdString();
  // Sent from another loopback address and another account, so nothing counted for the first
  // sender applies. Its success shows that the first sender used up its own share and not the
  // whole store's budget.
  const bt::Reply r = bt::postFrom(
      "127.0.0.9",
      "/functions/v1/send-sms",
      Json{{"type", "receipt"},
           {"store_id", store.toStdString()},
           {"to", Json::array({"+15550139999"})},
           {"body", "Your #" + receipt.json()["ticket"].get<std::string>() + " receipt from Noodle Bar: " +
                        receipt.json()["link"].get<std::string>()},
           {"order_id", id}},
      bt::userHeaders(token));
  EXPECT_EQ(r.status, 200) << r.body.toStdString();
}

}  // namespace
