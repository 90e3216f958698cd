#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/services/kds/kds_print_service.h"
#include "app/services/kds/kds_session.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/printers_settings_session.h"

namespace kestrio {
namespace {

TEST(KdsSessionManager, StationIsAKitchenDisplayOnlyWhenItsEntryIsEnabled) {
  struct Case {
    const char* name;
    Json document;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"enabled", Json{{"data", {{"stations", {{"grill", {{"enabled", true}}}}}}}}, "grill"},
      {"disabled", Json{{"data", {{"stations", {{"grill", {{"enabled", false}}}}}}}}, ""},
      {"enabled as text", Json{{"data", {{"stations", {{"grill", {{"enabled", "true"}}}}}}}}, ""},
      {"other station", Json{{"data", {{"stations", {{"bar", {{"enabled", true}}}}}}}}, ""},
      {"entry not a map", Json{{"data", {{"stations", {{"grill", true}}}}}}, ""},
      {"stations not a map", Json{{"data", {{"stations", Json::array()}}}}, ""},
      {"no data", Json::object(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KdsSessionManager::kdsIdForStation(c.document, QStringLiteral("grill")), QString::fromUtf8(c.expected))
        << c.name;
  }
}

TEST(KdsSession, AllItemsDoneCountsOnlyRealItems) {
  struct Case {
    const char* name;
    Json items;
    bool expected;
  };
  const Json done = {{"done", true}};
  const Json open = {{"done", false}};
  const Json separator = {{"kind", "SEPARATOR"}};
  const Json note = {{"kind", "NOTE"}};
  const std::vector<Case> cases = {
      {"every item done", Json::array({done, done}), true},
      {"one open", Json::array({done, open}), false},
      {"mark missing", Json::array({done, Json::object()}), false},
      {"separators and notes are skipped", Json::array({done, separator, note}), true},
      {"only separators and notes", Json::array({separator, note}), false},
      {"non-map entries are skipped", Json::array({done, 3, "x"}), true},
      {"empty", Json::array(), false},
      {"not a list", Json::object(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(areAllItemsDone(Json{{"items", c.items}}), c.expected) << c.name;
  EXPECT_FALSE(areAllItemsDone(Json::object()));
}

TEST(KdsPrintService, PrintsOnANetworkPoolPrinterAndRefusesTheRest) {
  testing::LoopbackPrinter printer;
  QTemporaryDir dir;
  PrintersSettingsSession printers(LocalBox::openFile(dir.filePath("store.db"), "store"));
  const Json pool = Json::array({
      Json{{"id", "net"}, {"type", "network"}, {"ip", "127.0.0.1"}, {"port", printer.port()}},
      Json{{"id", "noip"}, {"type", "network"}},
      Json{{"id", "usb"}, {"type", "usb"}},
      Json{{"id", "odd"}, {"type", "serial"}},
      Json{{"id", "untyped"}},
  });
  ASSERT_TRUE(awaitTask(printers.load(Json{{"data", {{"pool", {{"printers", pool}}}}}}, false)).ok());
  const Json job = {{"id", "j1"}, {"daily_seq", 9}, {"items", Json::array({Json{{"name", "Soup"}}})}};
  const Json store = {{"name", "Harbour Noodle Bar"}};

  EXPECT_TRUE(QCoro::waitFor(
      KdsPrintService::printJob(job, QStringLiteral("Line"), QStringLiteral("net"), &printers, store)));
  for (int i = 0; i < 500 && printer.prints().empty(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(printer.prints().size(), 1u);
  EXPECT_TRUE(printer.prints().front().contains("Harbour Noodle Bar")) << printer.prints().front().toStdString();
  EXPECT_TRUE(printer.prints().front().contains("1   Soup")) << printer.prints().front().toStdString();
  EXPECT_TRUE(printer.prints().front().contains("  Line\n")) << printer.prints().front().toStdString();

  for (const char* id : {"missing", "noip", "usb", "odd", "untyped"}) {
    EXPECT_FALSE(QCoro::waitFor(KdsPrintService::printJob(job, std::nullopt, QString::fromUtf8(id), &printers, store)))
        << id;
  }
  EXPECT_FALSE(QCoro::waitFor(KdsPrintService::printJob(job, std::nullopt, QStringLiteral("net"), nullptr, store)));
  EXPECT_EQ(printer.prints().size(), 1u);
}

}  // namespace
}  // namespace kestrio
