// The model of several guests against the real gateway: this program starts a throwaway
// cluster and kestrio-backend, publishes one store per setup of model/model_stores.json,
// signs the guests in through their one-time codes, and runs the fast-check model
// (model/guests.model.ts) with the gateway's address and keys. The model prints the seed
// and the shortest sequence of steps that breaks a rule; this test fails with it. Run as
// guest_model_faults_test (the gateway built with the fault switch), it plants each fault
// of model/faults.json in turn and expects the model to find its rule broken.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

class GuestModel : public events_test::BackendTest {
 protected:
  // Publishes the stores, signs the guests in and writes the model's fixture file.
  void prepare() {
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
        harness().query(
            row,
            {storeId, "magensa_credentials",
             QString::fromStdString(Json{{"active_id", "m1"}, {"records", Json::array({Json{{"id", "m1"}}})}}.dump())});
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
    guests["station"] =
        Json{{"token", harness().accessToken(staff.userId).toStdString()}, {"user_id", staff.userId.toStdString()}};

    ASSERT_TRUE(dir_.isValid());
    const Json fixture{{"url", harness().url().toStdString()},
                       {"functions_url", harness().functionsUrl().toStdString()},
                       {"anon_key", harness().anonKey().toStdString()},
                       {"service_key", harness().serviceKey().toStdString()},
                       {"web_base", "https://pages.example.test"},
                       {"server_timezone", QString::fromUtf8(QTimeZone::systemTimeZoneId()).toStdString()},
                       {"setups", setups},
                       {"guests", guests}};
    fixtureFile_ = dir_.filePath("model_fixture.json");
    QFile f(fixtureFile_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(fixture.dump(2)));
  }

  // The fast-check model run once, with more of its settings; its exit code (-1: it did
  // not run to its end).
  int runModel(const std::map<QString, QString>& extra = {}) {
    QProcess model;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KESTRIO_MODEL_FIXTURE", fixtureFile_);
    for (const auto& [k, v] : extra) env.insert(k, v);
    model.setProcessEnvironment(env);
    model.setWorkingDirectory(sourceDir() + "/web/guest");
    model.setProcessChannelMode(QProcess::ForwardedChannels);
    model.start(qEnvironmentVariable("KESTRIO_NODE", "node"),
                {"node_modules/vitest/vitest.mjs", "run", "--config", "model/vitest.config.ts"});
    if (!model.waitForStarted(10000)) {
      ADD_FAILURE() << "node did not start: " << model.errorString().toStdString();
      return -1;
    }
    // The model bounds its own runs; this only catches a hang.
    if (!model.waitForFinished(2340000)) {
      ADD_FAILURE() << "the model did not finish in 39 minutes";
      model.kill();
      model.waitForFinished(5000);
      return -1;
    }
    return model.exitStatus() == QProcess::NormalExit ? model.exitCode() : -1;
  }

  QTemporaryDir dir_;
  QString fixtureFile_;
};

// The switch file of the gateway built with the fault switch: set only where that build runs.
QString faultSwitchFile() { return qEnvironmentVariable("KESTRIO_PLANTED_FAULT_FILE"); }

TEST_F(GuestModel, SeveralGuestsKeepTheOrdersRules) {
  if (!faultSwitchFile().isEmpty()) GTEST_SKIP() << "the gateway with the fault switch runs the planted faults only";
  prepare();
  if (HasFatalFailure()) return;
  EXPECT_EQ(runModel(), 0) << "the model found a sequence of steps that breaks a rule: its seed and "
                              "shortest sequence are printed above";
}

// One SQL function as the database holds it now, to be put back after a fault.
std::string functionDefinition(const std::string& name) {
  const Json rows = harness().query(
      "SELECT pg_get_functiondef(p.oid) AS def FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
      "WHERE n.nspname = 'app_public' AND p.proname = $1",
      {QString::fromStdString(name)});
  return rows.is_array() && rows.size() == 1 ? rows[0]["def"].get<std::string>() : std::string();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Every rule can fail: each planted fault of model/faults.json is run, and the model must
// find a sequence that breaks the rule the fault names (printed, shrunk, above).
// KESTRIO_MODEL_FAULTS=tip,owner runs the faults of those rules only.
TEST_F(GuestModel, EveryRuleFailsUnderItsPlantedFault) {
  const QString switchFile = faultSwitchFile();
  if (switchFile.isEmpty()) GTEST_SKIP() << "run as guest_model_faults_test, against the gateway with the fault switch";
  const Json faults = readJson(sourceDir() + "/web/guest/model/faults.json");
  ASSERT_TRUE(faults.is_object() && faults["faults"].is_array()) << "model/faults.json cannot be read";
  prepare();
  if (HasFatalFailure()) return;
  const QStringList picked = qEnvironmentVariable("KESTRIO_MODEL_FAULTS").split(u',', Qt::SkipEmptyParts);
  const auto writeSwitch = [&](const std::string& name) {
    QFile f(switchFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << switchFile.toStdString();
    f.write(QByteArray::fromStdString(name + "\n"));
  };
  std::vector<std::string> caught, missed;
  for (const Json& fault : faults["faults"]) {
    const std::string rule = fault.value("rule", std::string());
    const std::string what = fault.value("fault", std::string());
    if (!picked.isEmpty() && !picked.contains(QString::fromStdString(rule))) continue;
    std::string original;
    const std::string function = fault.value("function", std::string());
    // A switch, a function's edits, or both where the fault needs the two together.
    if (fault.contains("switch")) writeSwitch(fault["switch"].get<std::string>());
    if (!function.empty()) {
      original = functionDefinition(function);
      if (original.empty()) {
        ADD_FAILURE() << "the fault \"" << what << "\": no one function app_public." << function;
        continue;
      }
      std::string faulty = original;
      bool applies = true;
      for (const Json& edit : fault["edits"]) {
        const std::string find = edit[0].get<std::string>();
        if (occurrences(faulty, find) != 1) {
          ADD_FAILURE() << "the fault \"" << what << "\": app_public." << function << " does not hold its guard \""
                        << find << "\" exactly once: the guard moved, the fault needs writing again";
          applies = false;
          break;
        }
        faulty.replace(faulty.find(find), find.size(), edit[1].get<std::string>());
      }
      if (!applies) {
        if (fault.contains("switch")) writeSwitch("");
        continue;
      }
      const Json planted = harness().query(QString::fromStdString(faulty));
      if (!planted.is_array()) {
        ADD_FAILURE() << "the fault \"" << what << "\" could not be planted: " << planted.dump();
        if (fault.contains("switch")) writeSwitch("");
        continue;
      }
    }
    std::printf("\n=== planted fault for the rule %s: %s\n", rule.c_str(), what.c_str());
    std::fflush(stdout);
    const QString results = dir_.filePath("model_results.json");
    QFile::remove(results);
    // One rule searched at a time: each fault's search may take longer than a rule's share
    // of the whole model's run. A fault is searched wider and longer than the rules are
    // checked (a search ends at its first breach): some need two checkouts open at once
    // and the approval of one, which sequences of 16 steps meet too seldom.
    const QString searchMs = qEnvironmentVariable("KESTRIO_MODEL_SEARCH_MS", QStringLiteral("180000"));
    runModel({{"KESTRIO_MODEL_RULES", QString::fromStdString(rule)},
              {"KESTRIO_MODEL_SEARCH_MS", searchMs},
              {"KESTRIO_MODEL_RUNS", qEnvironmentVariable("KESTRIO_MODEL_RUNS", QStringLiteral("1000"))},
              {"KESTRIO_MODEL_STEPS", qEnvironmentVariable("KESTRIO_MODEL_STEPS", QStringLiteral("24"))},
              {"KESTRIO_MODEL_FAULT", QString::fromStdString(what)},
              {"KESTRIO_MODEL_RESULTS", results}});
    // Caught only when the model says the fault's own rule broke, never by a crash.
    const Json found = readJson(results);
    const bool broken = found.is_object() && found.value(rule, Json()).value("broken", false);
    if (fault.contains("switch")) writeSwitch("");
    if (!function.empty())
      EXPECT_TRUE(harness().query(QString::fromStdString(original)).is_array())
          << "app_public." << function << " was not put back";
    (broken ? caught : missed).push_back(rule + ": " + what);
  }
  std::string summary;
  for (const std::string& c : caught) summary += "  caught   " + c + "\n";
  for (const std::string& m : missed) summary += "  MISSED   " + m + "\n";
  std::printf("\nThe planted faults:\n%s", summary.c_str());
  EXPECT_TRUE(missed.empty()) << "a rule no planted fault breaks is a defect of the model:\n" << summary;
}

}  // namespace
}  // namespace kestrio
