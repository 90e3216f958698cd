#include "app/domain/console/console_settings.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace kestrio {
namespace {

Json parsed(const char* text) { return Json::parse(text); }

TEST(ConsoleSettingRows, StrictReadsFailTheWholeList) {
  struct Case {
    const char* name;
    const char* rows;
    bool platformOk;
    bool storeOk;
  };
  const Case cases[] = {
      {"well formed", R"([{"id":"a","label":"A","store_id":"s","updated_at":"2026-01-02T03:04:05.123456+00:00"}])",
       true, true},
      {"null list is empty", "null", true, true},
      {"id not text", R"([{"id":1,"label":"A","store_id":"s"}])", false, false},
      {"label missing", R"([{"id":"a","store_id":"s"}])", false, false},
      {"store_id missing", R"([{"id":"a","label":"A"}])", true, false},
      {"is_sensitive a text", R"([{"id":"a","label":"A","store_id":"s","is_sensitive":"true"}])", false, true},
      {"is_sensitive null", R"([{"id":"a","label":"A","store_id":"s","is_sensitive":null}])", true, true},
      {"updated_at unreadable", R"([{"id":"a","label":"A","store_id":"s","updated_at":"yesterday"}])", false, false},
      {"one bad row among good ones", R"([{"id":"a","label":"A","store_id":"s"},{"label":"B","store_id":"s"}])", false,
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platformSettingsFromRows(parsed(c.rows)).ok(), c.platformOk) << c.name;
    EXPECT_EQ(orgStoreSettingsFromRows(parsed(c.rows)).ok(), c.storeOk) << c.name;
  }
  auto read = platformSettingsFromRows(parsed(R"([{"id":"a","label":"A","value":null,"value_type":null}])"));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().at(0).value, QString());
  EXPECT_EQ(read.value().at(0).valueType, QStringLiteral("text"));
  EXPECT_FALSE(read.value().at(0).isSensitive);
}

TEST(ConsoleSettingLines, PlatformValuesMaskBySensitivityAlone) {
  const QString bullets(8, QChar(0x2022));
  struct Case {
    const char* name;
    PlatformSetting setting;
    QString line;
    bool hiddenWhileEdited;
  };
  const Case cases[] = {
      {"one character secret", {"k", "K", {}, "x", "text", true}, bullets, true},
      {"long PEM block", {"k", "K", {}, "-----BEGIN KEY-----\nAAAA\nBBBB\n-----END KEY-----", "pem", true}, bullets,
       false},
      {"empty sensitive value", {"k", "K", {}, "", "secret", true}, "(not set)", true},
      {"unmarked secret in clear", {"k", "K", {}, "hunter2", "secret", false}, "hunter2", false},
      {"sensitive JSON shown while edited", {"k", "K", {}, "{}", "json", true}, bullets, false},
      {"sensitive number hidden while edited", {"k", "K", {}, "42", "number", true}, bullets, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platformValueLine(c.setting), c.line) << c.name;
    EXPECT_EQ(platformEditHidden(c.setting), c.hiddenWhileEdited) << c.name;
  }
  for (const char* type : {"json", "pem"}) EXPECT_TRUE(platformValueMultiline(QString::fromLatin1(type))) << type;
  for (const char* type : {"text", "secret", "number", "boolean"})
    EXPECT_FALSE(platformValueMultiline(QString::fromLatin1(type))) << type;
}

TEST(ConsoleSettingLines, StoreValueLinesAndIcons) {
  struct Case {
    const char* name;
    OrgStoreSetting setting;
    QString line;
    SettingIcon icon;
  };
  const Case cases[] = {
      {"empty magensa document", {"magensa_credentials", "M", {}, "", "json", {}}, "(not set)", SettingIcon::creditCard},
      {"default magensa document", {"magensa_credentials", "M", {}, R"({"active_id":null,"records":[]})", "json", {}},
       "(no credentials configured)", SettingIcon::creditCard},
      {"codepay number", {"codepay_store_no", "S", {}, "", "text", {}}, "(not set)", SettingIcon::payment},
      {"boolean true", {"f", "F", {}, "true", "boolean", {}}, "Yes", SettingIcon::switchOn},
      {"boolean capital True", {"f", "F", {}, "True", "boolean", {}}, "No", SettingIcon::switchOff},
      {"boolean digit one", {"f", "F", {}, "1", "boolean", {}}, "No", SettingIcon::switchOff},
      {"select shows its stored value", {"payment_gateway", "P", {}, "magensa", "select", {}}, "magensa",
       SettingIcon::list},
      {"number", {"n", "N", {}, "12", "number", {}}, "12", SettingIcon::numbers},
      {"json", {"j", "J", {}, "[1]", "json", {}}, "[1]", SettingIcon::dataObject},
      {"text", {"t", "T", {}, "hello", "text", {}}, "hello", SettingIcon::textField},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(storeValueLine(c.setting), c.line) << c.name;
    EXPECT_EQ(storeSettingIcon(c.setting), c.icon) << c.name;
  }
}

TEST(ConsoleStoreDefaults, MissingDefaultsInTableOrder) {
  std::vector<QString> ids;
  for (const DefaultStoreSetting& d : missingDefaultSettings({})) ids.push_back(d.id);
  EXPECT_EQ(ids, (std::vector<QString>{"payment_gateway", "magensa_credentials", "codepay_merchant_no",
                                       "codepay_store_no"}));
  const auto gateway = defaultStoreSettings().front();
  EXPECT_EQ(gateway.value, QStringLiteral("magensa"));
  EXPECT_EQ(gateway.options.dump(),
            R"([{"value":"codepay","label":"CodePay Hosted Checkout"},{"value":"magensa","label":"Magensa"}])");
  EXPECT_EQ(defaultStoreSettings().at(1).value, QStringLiteral(R"({"active_id":null,"records":[]})"));

  std::vector<OrgStoreSetting> present;
  for (const DefaultStoreSetting& d : defaultStoreSettings()) present.push_back({d.id, d.label, {}, {}, {}, {}});
  EXPECT_TRUE(missingDefaultSettings(present).empty());
  present.erase(present.begin());
  ASSERT_EQ(missingDefaultSettings(present).size(), 1u);
  EXPECT_EQ(missingDefaultSettings(present).front().id, QStringLiteral("payment_gateway"));
}

TEST(MagensaSummary, FirstRuleThatApplies) {
  struct Case {
    const char* name;
    const char* value;
    const char* summary;
  };
  const Case cases[] = {
      {"not JSON", "TSYS", "(invalid)"},
      {"a JSON array", "[]", "(invalid)"},
      {"records missing", R"({"active_id":"a"})", "(no credentials configured)"},
      {"records empty", R"({"active_id":null,"records":[]})", "(no credentials configured)"},
      {"none active", R"({"active_id":null,"records":[{"id":"a"},{"id":"b"}]})", "2 record(s), none active"},
      {"active names no record", R"({"active_id":"z","records":[{"id":"a"}]})", "1 record(s), none active"},
      {"active record", R"({"active_id":"b","records":[{"id":"a"},{"id":"b","username":"u","processor_name":"TSYS - Pilot","password":"secret"}]})",
       "TSYS - Pilot (u)"},
      {"active record without fields", R"({"active_id":"a","records":[{"id":"a"}]})", "Unknown ()"},
  };
  for (const Case& c : cases) EXPECT_EQ(magensaSummary(QString::fromUtf8(c.value)), QString::fromUtf8(c.summary)) << c.name;
}

TEST(MagensaCredentialsDocument, EditsKeepTheActiveRecordSensible) {
  // The first credential added becomes active and the summary names it.
  MagensaCredentials empty = MagensaCredentials::parse(QStringLiteral(R"({"active_id":null,"records":[]})"));
  EXPECT_FALSE(empty.changed);
  empty.add(*magensaRecord(Json(), " user ", " p w ", " C1 ", "TSYS - Production", "id-1"));
  EXPECT_EQ(empty.encode(),
            QStringLiteral(R"({"active_id":"id-1","records":[{"id":"id-1","username":"user","password":" p w ","customer_code":"C1","processor_name":"TSYS - Production"}]})"));
  EXPECT_EQ(magensaSummary(empty.encode()), QStringLiteral("TSYS - Production (user)"));
  EXPECT_TRUE(empty.changed);

  // One record and no active one: a second leaves none active.
  MagensaCredentials loose = MagensaCredentials::parse(QStringLiteral(R"({"active_id":null,"records":[{"id":"a"}]})"));
  loose.add(*magensaRecord(Json(), "u", "", "", "TSYS - Pilot", "b"));
  EXPECT_EQ(magensaSummary(loose.encode()), QStringLiteral("2 record(s), none active"));

  // Deleting the active one of three activates the first remaining.
  MagensaCredentials three = MagensaCredentials::parse(
      QStringLiteral(R"({"active_id":"b","records":[{"id":"a","x":1},{"id":"b"},{"id":"c"}]})"));
  three.remove(1);
  EXPECT_EQ(three.activeIdText(), QStringLiteral("a"));
  // Records from the store keep keys the editor does not know.
  EXPECT_EQ(three.records.at(0).value("x", 0), 1);
  three.remove(0);
  EXPECT_EQ(three.activeIdText(), QStringLiteral("c"));
  three.remove(0);
  EXPECT_TRUE(three.activeId.is_null());
  EXPECT_EQ(magensaSummary(three.encode()), QStringLiteral("(no credentials configured)"));
  EXPECT_EQ(three.encode(), QStringLiteral(R"({"active_id":null,"records":[]})"));

  // Deleting one that is not active leaves the choice alone.
  MagensaCredentials two = MagensaCredentials::parse(QStringLiteral(R"({"active_id":"b","records":[{"id":"a"},{"id":"b"}]})"));
  two.remove(0);
  EXPECT_EQ(two.activeIdText(), QStringLiteral("b"));

  // A stored text that is not a document starts empty.
  MagensaCredentials broken = MagensaCredentials::parse(QStringLiteral("{oops"));
  EXPECT_TRUE(broken.records.empty());
  EXPECT_TRUE(broken.activeId.is_null());
}

TEST(MagensaRecordDialog, AnswersByTheUserName) {
  const Json existing = parsed(R"({"id":"keep","username":"old","password":"pw","customer_code":"","processor_name":"TSYS - Pilot"})");
  EXPECT_FALSE(magensaRecord(existing, "   ", "pw", "", "TSYS - Pilot", "new").has_value());
  const auto edited = magensaRecord(existing, "new user", "  spaced  ", " code ", "Rapid Connect v3 - Pilot", "new");
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->dump(),
            R"({"id":"keep","username":"new user","password":"  spaced  ","customer_code":"code","processor_name":"Rapid Connect v3 - Pilot"})");
}

TEST(ConsoleTime, LocalTimeWithoutFraction) {
  const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
  EXPECT_EQ(consoleTime("2026-03-04T05:06:07.890123+00:00"),
            utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  EXPECT_EQ(consoleTime("not a time"), QString());
}

}  // namespace
}  // namespace kestrio
