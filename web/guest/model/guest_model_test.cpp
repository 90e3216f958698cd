// The model of several guests against the real gateway: this program starts a throwaway
// cluster and kestrio-backend, publishes one store per setup of model/model_stores.json,
// signs the guests in through their one-time codes, and runs the fast-check model
// (model/guests.model.ts) with the gateway's address and keys. The model prints the seed
// and the shortest sequence of steps that breaks a rule; this test fails with it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include "app/services/events/test/backend_fixture.h"
#include "backend/gateway/test/fixtures.h"

namespace kestrio {
namespace {

namespace bt = backend::testing;
using events_test::harness;

QString sourceDir() { return qEnvironmentVariable("KESTRIO_SOURCE_DIR"); }

Json readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return nullptr;
  return Json::parse(f.readAll().toStdString(), nullptr, false);
}

// The store's business day (its day starts at 04:00) in a zone, as "yyyy-MM-dd".
QString businessDay(const QDateTime& now, const QTimeZone& zone) {
  return now.toTimeZone(zone).addSecs(-4 * 3600).date().toString(Qt::ISODate);
}

// A zone twelve hours from the gateway's own whose business day is another date than the
// gateway's at this moment: one of the two always is.
QString zoneTwelveHoursOff() {
  const QDateTime now = QDateTime::currentDateTime();
  const int serverHours = now.offsetFromUtc() / 3600;
  const QString serverDay = businessDay(now, QTimeZone::systemTimeZone());
  for (int shift : {12, -12}) {
    const int hours = serverHours + shift;
    if (hours < -12 || hours > 14) continue;
    // "Etc/GMT-12" is twelve hours east of UTC: the sign is the other way round.
    const QString name = hours == 0 ? QStringLiteral("Etc/UTC")
                                    : QStringLiteral("Etc/GMT%1%2").arg(hours > 0 ? '-' : '+').arg(std::abs(hours));
    const QTimeZone zone(name.toUtf8());
    if (zone.isValid() && businessDay(now, zone) != serverDay) return name;
  }
  return QStringLiteral("Etc/GMT-12");
}

Json allWeek() {
  const Json hours{{"enabled", true}, {"slots", Json::array({Json{{"open", "0:00"}, {"close", "23:59"}}})}};
  Json week = Json::object();
  for (const char* d : {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"}) week[d] = hours;
  return week;
}

class GuestModel : public events_test::BackendTest {};

TEST_F(GuestModel, SeveralGuestsKeepTheOrdersRules) {
  const Json stores = readJson(sourceDir() + "/web/guest/model/model_stores.json");
  ASSERT_TRUE(stores.is_object() && stores["setups"].is_array()) << "model/model_stores.json cannot be read";
  // The submission windows are the windows' own tests' business: lifted here so that many
  // short runs on the same stores and guests measure the rules between guests.
  const Json lifted = harness().query("UPDATE app_public.guest_submit_limits SET max_rounds = 1000000");
  ASSERT_TRUE(lifted.is_array()) << lifted.dump();

  events_test::Member staff = events_test::signIn("model-station");
  ASSERT_FALSE(staff.userId.isEmpty());
  const QString zone = zoneTwelveHoursOff();
  const Json tmpl{{"version", 1}, {"data", {{"order", Json::object()}, {"pay", Json::array()}}}};
  Json setups = Json::array();
  for (const Json& setup : stores["setups"]) {
    const QString storeId = events_test::createStore({&staff});
    ASSERT_FALSE(storeId.isEmpty());
    Json settings = stores["settings"];
    settings["store_hours"] = allWeek();
    for (const auto& [k, v] : setup["settings"].items()) settings[k] = v;
    if (setup.value("zone", false)) settings["store_timezone"] = zone.toStdString();
    // A setup's own template keys (its tax) over the common one.
    Json own = tmpl;
    if (setup.contains("template"))
      for (const auto& [k, v] : setup["template"].items()) own[k] = v;
    const Json published = harness().query(
        "INSERT INTO app_public.online_settings (store_id, settings, menu, order_template) "
        "VALUES ($1, $2::jsonb, $3::jsonb, $4::jsonb) RETURNING store_id",
        {storeId, QString::fromStdString(settings.dump()), QString::fromStdString(stores["menu"].dump()),
         QString::fromStdString(own.dump())});
    ASSERT_TRUE(published.is_array() && published.size() == 1) << published.dump();
    // A card gateway configured (Magensa, whose local stand-in approves the test cards).
    if (setup.value("gateway", false)) {
      const char* const row =
          "INSERT INTO app_public.org_store_settings (store_id, id, label, value) VALUES ($1, $2, $2, $3)";
      harness().query(row, {storeId, "payment_gateway", "magensa"});
      harness().query(row, {storeId, "magensa_credentials",
                            QString::fromStdString(
                                Json{{"active_id", "m1"}, {"records", Json::array({Json{{"id", "m1"}}})}}.dump())});
    }
    Json s = setup;
    s["store_id"] = storeId.toStdString();
    s["timezone"] = setup.value("zone", false) ? Json(zone.toStdString()) : Json(nullptr);
    setups.push_back(s);
  }

  // The guests, signed in through the one-time codes the local outbox holds.
  Json guests = Json::object();
  for (const char* who : {"owner", "second", "stranger"}) {
    const Json session = bt::signInByEmail(QStringLiteral("model-%1@guests.example").arg(who));
    ASSERT_TRUE(session.contains("access_token") && session.contains("user")) << who << ": " << session.dump();
    guests[who] = Json{{"token", session["access_token"]}, {"user_id", session["user"]["id"]}};
  }
  guests["station"] = Json{{"token", harness().accessToken(staff.userId).toStdString()},
                           {"user_id", staff.userId.toStdString()}};

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const Json fixture{{"url", harness().url().toStdString()},
                     {"functions_url", harness().functionsUrl().toStdString()},
                     {"anon_key", harness().anonKey().toStdString()},
                     {"service_key", harness().serviceKey().toStdString()},
                     {"web_base", "https://pages.example.test"},
                     {"server_timezone", QString::fromUtf8(QTimeZone::systemTimeZoneId()).toStdString()},
                     {"setups", setups},
                     {"guests", guests}};
  const QString fixtureFile = dir.filePath("model_fixture.json");
  {
    QFile f(fixtureFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(fixture.dump(2)));
  }

  QProcess model;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KESTRIO_MODEL_FIXTURE", fixtureFile);
  model.setProcessEnvironment(env);
  model.setWorkingDirectory(sourceDir() + "/web/guest");
  model.setProcessChannelMode(QProcess::ForwardedChannels);
  model.start(qEnvironmentVariable("KESTRIO_NODE", "node"),
              {"node_modules/vitest/vitest.mjs", "run", "--config", "model/vitest.config.ts"});
  ASSERT_TRUE(model.waitForStarted(10000)) << "node did not start: " << model.errorString().toStdString();
  // The model bounds its own runs; this only catches a hang.
  ASSERT_TRUE(model.waitForFinished(840000)) << "the model did not finish in fourteen minutes";
  EXPECT_EQ(model.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(model.exitCode(), 0) << "the model found a sequence of steps that breaks a rule: its seed and "
                                    "shortest sequence are printed above";
}

}  // namespace
}  // namespace kestrio
