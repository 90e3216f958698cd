// The publish dialog's rules: the record as loaded, the public settings object as sent,
// the stamps, hours and tiers as shown, and the gateway's masked credentials.
#include "app/apps/admin/kestrio_online/publish_rules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace kestrio::online_admin {
namespace {

// Gives the keys in the order the object iterates them. The expected lists below are not
// alphabetical, so comparing them also checks that Json keeps insertion order.
std::vector<std::string> publishRulesKeys(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Checks one filled object by its whole key list, then a few values, then the cases in which a key
// is left out, and last the result for null documents.
TEST(PublishSettings, TheObjectHoldsItsKeysInOrderWithEachMissingRule) {
  // addr2, state and zip are missing here on purpose: their keys still appear in the expected
  // list, and store_addr2 is checked to be an empty text.
  const Json store{{"name", "Noodle Bar"}, {"phone", "555"}, {"addr1", "1 Main"}, {"city", "Portland"},
                   {"lat", "45.5"},        {"long", "-122.6"}, {"hours", {{"monday", {{"enabled", true}}}}}};
  // {3, 5} becomes a JSON list, since its entries are not key/value pairs. The radius is present
  // but empty, which differs from a missing one: "" is sent, while a missing radius drops the key.
  const Json fees{{"delivery_fee", {3, 5}}, {"by_distance", {2}}, {"store_radius", ""}};
  PublishValues values;
  // Gallery and icon are filled because both keys are left out when there is nothing to send, and
  // the full key list below expects them.
  values.gallery = {"https://g/1.jpg", "https://g/2.jpg"};
  values.icon = "https://g/icon.png";
  values.fees = Json::array({newFeeEntry()});
  const Json full = buildOnlineSettings(store, fees, 12, values, "https://order.example.com");
  // The comparison covers order as well as presence, so a new key in buildOnlineSettings must be
  // put at the matching place in this list.
  EXPECT_EQ(publishRulesKeys(full),
            (std::vector<std::string>{"store_name", "store_phone", "store_addr1", "store_addr2", "store_city", "store_state",
                                      "store_zip", "store_lat", "store_long", "store_hours", "enable_qr_scanning",
                                      "require_phone", "credit_pay", "cash_pay", "pay_before_order", "auto_confirm_order",
                                      "prep_time", "email_receipt", "text_receipt", "online_fees", "online_cd",
                                      "online_delivery_fee", "delivery_fees", "by_distance", "store_radius", "tip_presets",
                                      "allow_customer_note", "store_gallery", "store_icon", "day_start", "site_url"}));
  EXPECT_EQ(full["store_addr2"], "");
  EXPECT_EQ(full["store_radius"], "") << "an empty radius is sent";
  EXPECT_EQ(full["prep_time"], 12);
  EXPECT_EQ(full["day_start"], "04:00");
  EXPECT_EQ(full["online_cd"], (Json{{"name", "Convenience Fee"}, {"rate", ""}, {"active", false}}));
  EXPECT_EQ(full["site_url"], "https://order.example.com");
  // The first object was built without a zone and ends with site_url. With a zone given,
  // store_timezone follows as the last key.
  const Json zoned = buildOnlineSettings(store, fees, 12, values, "https://order.example.com", "Pacific/Honolulu");
  EXPECT_EQ(publishRulesKeys(zoned).back(), "store_timezone");
  EXPECT_EQ(zoned["store_timezone"], "Pacific/Honolulu");

  // Each row names a key that must be missing. `present` may be null, which skips the second
  // check, but `absent` may not, as it is always looked up.
  struct Case {
    const char* name;
    const char* store;
    const char* fees;
    bool emptyGallery;
    const char* absent;   // a key left out
    const char* present;  // a key sent
  };
  // Latitude and longitude go out as a pair: an empty lat also drops store_long, and an empty long
  // also drops store_lat. Hours that are no object and a delivery_fee that is no list are dropped
  // rather than sent in a wrong shape.
  const Case cases[] = {
      {"an empty lat", R"({"lat":"","long":"-122.6"})", "{}", false, "store_lat", nullptr},
      {"an empty lat: no longitude either", R"({"lat":"","long":"-122.6"})", "{}", false, "store_long", nullptr},
      {"an empty long", R"({"lat":"45","long":""})", "{}", false, "store_lat", nullptr},
      {"no hours object", R"({"hours":"9-5"})", "{}", false, "store_hours", nullptr},
      {"delivery_fee not a list", "{}", R"({"delivery_fee":5})", false, "delivery_fees", nullptr},
      {"no radius", "{}", R"({"by_distance":[1]})", false, "store_radius", "by_distance"},
      {"an emptied gallery and no icon", "{}", "{}", true, "store_gallery", "site_url"},
      {"no icon", "{}", "{}", true, "store_icon", nullptr},
  };
  for (const Case& c : cases) {
    // Default values have neither gallery nor icon, so the gallery rows only need to skip this one
    // picture.
    PublishValues v;
    if (!c.emptyGallery) v.gallery = {"https://g/1.jpg"};
    const Json sent = buildOnlineSettings(Json::parse(c.store), Json::parse(c.fees), 30, v, "https://o");
    EXPECT_FALSE(sent.contains(c.absent)) << c.name;
    if (c.present) EXPECT_TRUE(sent.contains(c.present)) << c.name;
  }
  PublishValues removed;
  // This is an optional that holds an empty text, not an absent one; both must leave store_icon
  // out.
  removed.icon = QString();
  EXPECT_FALSE(buildOnlineSettings(Json(), Json(), 30, removed, "x").contains("store_icon")) << "an empty icon";
  // Json() is null, as for a document that is not there: the object is still built, with an empty
  // text for the name.
  EXPECT_EQ(buildOnlineSettings(Json(), Json(), 30, removed, "x")["store_name"], "") << "a missing store document";
}

// The guest pages name a table by its name: only tables', only names.
TEST(PublishSettings, TableNamesByIdFromTheHouse) {
  // One entry for each reason to be left out: the house, room and wall have names but are no
  // tables, t2 has an empty name and t3 none. Of t1 only the name may remain, without its position
  // and capacity.
  const Json house = Json::parse(R"({
      "POS": {"kind": "HOUSE", "name": "House", "subs": ["r1"]},
      "r1": {"kind": "ROOM", "name": "Patio", "subs": ["t1", "t2", "t3"]},
      "t1": {"kind": "TABLE", "name": "Patio 1", "x": 0.1, "capacity": 4},
      "t2": {"kind": "TABLE", "name": ""},
      "t3": {"kind": "TABLE"},
      "w1": {"kind": "WALL", "name": "North wall"}})");
  EXPECT_EQ(onlineTableNames(house), Json::parse(R"({"t1": "Patio 1"})"));
  // A null document gives an empty object, not null, so the result can be read as an object either
  // way.
  EXPECT_EQ(onlineTableNames(Json()), Json::object());
}

// 12.9 is cut to 12 rather than rounded to 13, and the text "20" counts as a number. A list in
// place of the object falls back to 30, and a null document to "04:00".
TEST(PublishSettings, DocumentsGiveThePrepTimeAndTheDayStart) {
  const std::pair<const char*, int> preps[] = {{"{}", 30}, {R"({"prep_time":12.9})", 12}, {R"({"prep_time":45})", 45},
                                               {R"({"prep_time":"20"})", 20}, {"[]", 30}};
  for (const auto& [data, minutes] : preps) EXPECT_EQ(prepTimeMins(Json::parse(data)), minutes) << data;
  const std::pair<const char*, const char*> starts[] = {
      {"{}", "04:00"}, {R"({"day_start":""})", "04:00"}, {R"({"day_start":"05:30"})", "05:30"}, {"null", "04:00"}};
  for (const auto& [data, start] : starts) EXPECT_EQ(businessDayStart(Json::parse(data)), start) << data;
}

TEST(PublishSettings, TheRecordLoadsOverTheDefaults) {
  struct Case {
    const char* name;
    const char* settings;
    const char* fees;  // the fee list after loading
  };
  // The older single online_fee becomes one active "$" entry named "Online Fee", with a number
  // turned into text (2.5 gives "2.5"). Both spellings of zero give no entry, so no fee of nothing
  // is listed. Once online_fees is a list, online_fee is ignored and the stray 3 in the list is
  // dropped.
  const Case cases[] = {
      {"an older online fee", R"({"online_fee":"2.50"})",
       R"([{"name":"Online Fee","value":"2.50","type":"$","active":true}])"},
      {"an older fee of 0.00", R"({"online_fee":"0.00"})", "[]"},
      {"an older fee of 0", R"({"online_fee":"0"})", "[]"},
      {"an older fee as a number", R"({"online_fee":2.5})", R"([{"name":"Online Fee","value":"2.5","type":"$","active":true}])"},
      {"a list wins over the older fee; entries that are no maps are dropped",
       R"({"online_fees":[{"name":"Bag","value":"0.10","type":"$","active":true}, 3],"online_fee":"2.50"})",
       R"([{"name":"Bag","value":"0.10","type":"$","active":true}])"},
  };
  for (const Case& c : cases) {
    // Fresh values for each case, because applyRecordSettings writes over what is already there
    // and a fee would otherwise carry over.
    PublishValues values;
    applyRecordSettings(values, Json::parse(c.settings));
    EXPECT_EQ(values.fees, Json::parse(c.fees)) << c.name;
  }
  // cash_pay is not in this record and must keep its default of true. The delivery fee arrives as
  // the number 3 and is held as the text "3", not reformatted to "3.00".
  PublishValues values;
  applyRecordSettings(values, Json{{"credit_pay", false},
                                   {"store_gallery", {"a", "b"}},
                                   {"store_icon", ""},
                                   {"tip_presets", "10,20"},
                                   {"online_delivery_fee", 3},
                                   {"online_cd", {{"name", "Cash"}, {"rate", "3"}, {"active", true}}}});
  EXPECT_FALSE(values.creditPay);
  EXPECT_TRUE(values.cashPay);
  EXPECT_EQ(values.gallery, (std::vector<QString>{"a", "b"}));
  EXPECT_FALSE(values.icon.has_value()) << "an empty icon is none";
  EXPECT_EQ(values.tipPresets, "10,20");
  EXPECT_EQ(values.deliveryFee, "3");
  EXPECT_EQ(values.cashDiscount["name"], "Cash");

  // credit_pay is applied first, then the text "yes" where a boolean is expected throws, so
  // tip_presets is never reached and keeps its default. A caller that catches the error is left
  // with half-loaded values. The exception must derive from std::runtime_error.
  PublishValues partial;
  EXPECT_THROW(applyRecordSettings(partial, Json{{"credit_pay", false}, {"email_receipt", "yes"}, {"tip_presets", "5"}}),
               std::runtime_error);
  EXPECT_FALSE(partial.creditPay) << "the steps before the bad value stay";
  EXPECT_EQ(partial.tipPresets, "15,18,20,25") << "the later ones are undone";
}

TEST(PublishSettings, StampsAreShownByAge) {
  // A fixed now in UTC keeps the expected texts independent of the clock and zone of the machine.
  const QDateTime now(QDate(2026, 3, 17), QTime(12, 0), QTimeZone::utc());
  // Ages in seconds before now, placed around the unit borders; -120 is a stamp two minutes ahead.
  // Units are cut, not rounded: 3599 seconds is "59m ago", 30 hours is "1d ago", and one second
  // short of seven days is still "6d ago". Eight days before March 17 shows the date, March 9.
  const std::pair<qint64, const char*> ages[] = {
      {-120, "Just now"}, {0, "Just now"}, {59, "Just now"}, {5 * 60, "5m ago"}, {59 * 60 + 59, "59m ago"},
      {3600, "1h ago"}, {30 * 3600, "1d ago"}, {6 * 86400 + 86399, "6d ago"}, {8 * 86400, "3/9/2026"}};
  for (const auto& [seconds, text] : ages) EXPECT_EQ(formatTimestamp(now.addSecs(-seconds), now), text) << seconds;
  // This moment is 04:30 on March 2 in UTC, so converting the stamp before formatting would show
  // 3/2/2026.
  const QDateTime loaded = QDateTime::fromString("2026-03-01T23:30:00-05:00", Qt::ISODate);
  EXPECT_EQ(formatTimestamp(loaded, now), "3/1/2026") << "in the stamp's own zone";
}

TEST(PublishSettings, HoursRowsFromMondayToSunday) {
  struct Case {
    const char* name;
    const char* hours;
    std::vector<std::pair<QString, QString>> rows;
  };
  // The first case names Tuesday before Monday to show that rows follow the week and not the
  // object's order. Days that are not named get no row, nor does Saturday, whose value is no
  // object. An enabled day without slots reads "Closed", a missing closing time reads "?", and the
  // text "true" does not count as enabled.
  const Case cases[] = {
      {"Monday two slots, Tuesday off",
       R"({"tuesday":{"enabled":false,"slots":[{"open":"09:00","close":"17:00"}]},
           "monday":{"enabled":true,"slots":[{"open":"11:00","close":"14:00"},{"open":"17:00","close":"21:00"}]}})",
       {{"Mon", "11:00-14:00, 17:00-21:00"}, {"Tue", "Closed"}}},
      {"enabled without slots; a slot without close", R"({"sunday":{"enabled":true,"slots":[]},
           "friday":{"enabled":true,"slots":[{"open":"10:00"}]},"saturday":"x"})",
       {{"Fri", "10:00-?"}, {"Sun", "Closed"}}},
      {"enabled not exactly true", R"({"monday":{"enabled":"true","slots":[{"open":"1","close":"2"}]}})",
       {{"Mon", "Closed"}}},
      {"empty", "{}", {}},
      {"not an object", "[]", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(storeHoursRows(Json::parse(c.hours)), c.rows) << c.name;
}

// Missing parts take their separators with them: without a state the line is "Portland, 97201",
// and addr2 alone gives a single line with no leading break.
TEST(PublishSettings, AddressAndDistanceTiers) {
  EXPECT_EQ(storeAddressText(Json{{"addr1", "1 Main"}, {"city", "Portland"}, {"zip", "97201"}}), "1 Main\nPortland, 97201");
  EXPECT_EQ(storeAddressText(Json{{"addr2", "Suite 2"}}), "Suite 2");
  EXPECT_EQ(storeAddressText(Json::object()), "");
  // Each fee pairs with the distance at the same index, and the last fee, which has none, applies
  // beyond. With fees 2, 4, 6 and distances 3, 5, the 6 is the "beyond" fee; a single fee has only
  // that part.
  const std::pair<const char*, const char*> tiers[] = {
      {R"({"delivery_fee":[3,5],"by_distance":[2]})", "$3.00 within 2 mi  ·  $5.00 beyond"},
      {R"({"delivery_fee":[2,4,6],"by_distance":[3,5]})", "$2.00 within 3 mi  ·  $4.00 within 5 mi  ·  $6.00 beyond"},
      {R"({"delivery_fee":[2.5]})", "$2.50 beyond"},
      {R"({"delivery_fee":[]})", ""},
      {R"({"delivery_fee":5})", ""},
  };
  for (const auto& [fees, text] : tiers) EXPECT_EQ(distanceTiersText(Json::parse(fees)), QString::fromUtf8(text)) << fees;
}

TEST(PublishSettings, GalleryOrderAndPicks) {
  const std::vector<QString> abc{"a", "b", "c"};
  struct Case {
    int from;
    int to;
    std::vector<QString> order;
  };
  // `to` is a gap in the list before the move. From 0 to 3, "a" comes out, the target drops to 2
  // and it lands at the end; from 0 to 1 the target drops to 0 and nothing changes. Moving toward
  // the front needs no such step. An index outside the list, here 5, returns the list as it was.
  const Case cases[] = {{0, 3, {"b", "c", "a"}}, {0, 2, {"b", "a", "c"}}, {0, 1, {"a", "b", "c"}},
                        {2, 0, {"c", "a", "b"}}, {1, 1, {"a", "b", "c"}}, {5, 0, {"a", "b", "c"}}};
  for (const Case& c : cases) EXPECT_EQ(reorderGallery(abc, c.from, c.to), c.order) << c.from << " to " << c.to;
  // "b" is already in the gallery and "d" is picked twice, so two new pictures are added, in the
  // order picked.
  EXPECT_EQ(addToGallery(abc, QStringList{"b", "d", "d", "e"}), (std::vector<QString>{"a", "b", "c", "d", "e"}));
}

TEST(PaymentGateway, MasksShowOnlyTheLastSixCharacters) {
  // One bullet stands for each hidden character: 7 characters give 1 bullet and 20 give 14, so the
  // length stays visible. Absent and empty read the same. Six characters are the longest value
  // shown whole.
  const std::pair<std::optional<QString>, QString> masks[] = {
      {std::nullopt, "(not configured)"},
      {QString(), "(not configured)"},
      {"abcde", "abcde"},
      {"abcdef", "abcdef"},
      {"abcdefg", "•bcdefg"},
      {"abcdefghijklmnopqrst", QString(14, QChar(0x2022)) + "opqrst"},
  };
  for (const auto& [value, shown] : masks) EXPECT_EQ(maskValue(value), shown) << value.value_or("<none>").toStdString();
}

TEST(PaymentGateway, TheCardsShowWhatIsConfigured) {
  // A platform setting reply is an object with a "value", while the store settings reply is a list
  // of id and value entries.
  const Json appId{{"value", "APP123456789"}};
  const Json key{{"value", "-----BEGIN KEY-----secret"}};
  const auto store = [](const char* rows) { return Json::parse(rows); };
  // Only the value column of the rows is compared, in row order: app id, private key, merchant
  // number, store number, environment.
  struct Case {
    const char* name;
    Json appId;
    Json key;
    Json storeSettings;
    Json scan;
    const char* gateway;
    std::vector<QString> codePay;  // the rows' values; empty: the notice
  };
  // An app id or a key is enough to show the card, but a store number alone is not, even with
  // codepay as the gateway. The 12-character app id shows 6 bullets and its last 6 characters, the
  // key only a fixed text. Without codepay_demo_mode the environment is the sandbox; only the
  // third case sets it to false. That case also has no payment_gateway entry, so the gateway stays
  // "magensa" while the rows still appear.
  const Case cases[] = {
      {"the app id alone shows five rows", appId, Json(), store(R"([{"id":"codepay_merchant_no","value":""},
           {"id":"payment_gateway","value":"codepay"}])"), Json::object(), "codepay",
       {"••••••456789", "(not configured)", "(not configured)", "(not configured)", "Demo / Sandbox"}},
      {"a store number alone is not configured", Json(), Json(),
       store(R"([{"id":"codepay_store_no","value":"ST1"},{"id":"payment_gateway","value":"codepay"}])"), Json::object(),
       "codepay", {}},
      {"the key shows only that it is there; production", Json(), key,
       store(R"([{"id":"codepay_merchant_no","value":"M1"},{"id":"codepay_store_no","value":"S1"}])"),
       Json{{"codepay_demo_mode", false}}, "magensa",
       {"(not configured)", "••••••••(configured)", "M1", "S1", "Production"}},
  };
  for (const Case& c : cases) {
    const GatewayValues values = readGatewayValues(c.appId, c.key, c.storeSettings);
    EXPECT_EQ(values.gateway, c.gateway) << c.name;
    std::vector<QString> shown;
    for (const InfoRow& row : codePayRows(values, c.scan)) shown.push_back(row.value);
    EXPECT_EQ(shown, c.codePay) << c.name;
  }
  // The stored gateway name is kept letter for letter, with no change of case.
  EXPECT_EQ(readGatewayValues(Json(), Json(), store(R"([{"id":"payment_gateway","value":"CodePay"}])")).gateway, "CodePay")
      << "not codepay: the Magensa card";
  EXPECT_EQ(readGatewayValues(Json(), Json(), Json()).gateway, "magensa");
  // Null replies are accepted and leave the defaults, as the line above shows. An object where the
  // list belongs throws, and so does a number where a text belongs.
  EXPECT_THROW(readGatewayValues(Json(), Json(), Json{{"id", "x"}}), std::runtime_error) << "a reply of another shape";
  EXPECT_THROW(readGatewayValues(Json{{"value", 5}}, Json(), Json()), std::runtime_error);
}

TEST(PaymentGateway, TheMagensaRecordInUse) {
  // The credentials are JSON text inside the entry's "value", so they are parsed a second time
  // after the reply itself.
  const auto credentials = [](const char* value) {
    return Json::array({Json{{"id", "magensa_credentials"}, {"value", value}}});
  };
  const GatewayValues none = readGatewayValues(Json(), Json(), credentials("not json"));
  EXPECT_FALSE(none.magensaRecord.has_value()) << "an entry that cannot be read is skipped";
  // active_id names "b" but only "a" is stored: no record is chosen, rather than the first one.
  EXPECT_FALSE(readGatewayValues(Json(), Json(), credentials(R"({"active_id":"b","records":[{"id":"a"}]})"))
                   .magensaRecord.has_value());
  // The wanted record stands second, so the active_id must decide. Its missing processor shows as
  // a dash, and the password row shows the same eight bullets although the password is empty.
  const GatewayValues active = readGatewayValues(
      Json(), Json(),
      credentials(R"({"active_id":"b","records":[{"id":"a","username":"x"},
                     {"id":"b","username":"kiosk","password":"","customer_code":"C9"}]})"));
  std::vector<QString> shown;
  for (const InfoRow& row : magensaRows(active)) shown.push_back(row.label + ": " + row.value);
  EXPECT_EQ(shown, (std::vector<QString>{"Processor: —", "Username: kiosk", "Password: ••••••••", "Customer Code: C9"}));
  EXPECT_TRUE(magensaRows(none).empty());
}

}  // namespace
}  // namespace kestrio::online_admin
