/*
 * Tests when a CustDispHelper is made and what its messages contain. Settings documents are built
 * from JSON and loaded into a temporary store, and an offline station named "pos" records the sent
 * rows so that their fields can be compared.
 */
#include "app/services/customer_display/cust_disp_helper.h"

#include <gtest/gtest.h>

#include "app/services/messages/test/offline_msg_station.h"
#include "app/state/settings_test_support.h"
#include "app/state/station_settings_sessions.h"

namespace kestrio {
namespace {

class CustDispHelperTest : public ::testing::Test, protected testing::OfflineMsgStation {
 protected:
  CustDispHelperTest() : OfflineMsgStation(QStringLiteral("pos")) {}

  // Wraps the stations in the "data" object that load() is given here and waits for the load. A
  // failed load is reported, but the test goes on.
  std::unique_ptr<CustDispSettingsSession> settings(Json stations) {
    auto s = std::make_unique<CustDispSettingsSession>(temp.box());
    EXPECT_TRUE(awaitTask(s->load(Json{{"data", {{"stations", std::move(stations)}}}}, false)).ok());
    return s;
  }

  TempStore temp;
};

TEST_F(CustDispHelperTest, OnlyAnEnabledPairedDisplayGetsASender) {
  struct Case {
    const char* name;
    Json entry;  // the station's entry; null: none
    std::optional<QString> station = QStringLiteral("pos");
    const char* paired = nullptr;  // none: no sender
  };
  // The station and paired defaults serve the refused cases, so just the last row names a display.
  // Text "true" does not count as enabled, and an empty paired name counts as none.
  const Case cases[] = {
      {"no entry", nullptr},
      {"disabled", Json{{"enabled", false}, {"paired_station", "disp"}}},
      {"enabled as text", Json{{"enabled", "true"}, {"paired_station", "disp"}}},
      {"not paired", Json{{"enabled", true}}},
      {"paired empty", Json{{"enabled", true}, {"paired_station", ""}}},
      {"no station chosen", Json{{"enabled", true}, {"paired_station", "disp"}}, std::nullopt},
      {"enabled and paired", Json{{"enabled", true}, {"paired_station", "disp"}}, QStringLiteral("pos"), "disp"},
  };
  for (const Case& c : cases) {
    Json stations = Json::object();
    // Without an entry the document has an empty stations object, which differs from the missing
    // document tested after the loop.
    if (!c.entry.is_null()) stations["pos"] = c.entry;
    auto doc = settings(stations);
    auto helper = CustDispHelper::fromSettings(doc.get(), c.station, *messages);
    if (!c.paired) {
      EXPECT_EQ(helper, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(helper, nullptr) << c.name;
    EXPECT_EQ(helper->pairedStation(), QString::fromLatin1(c.paired)) << c.name;
  }
  EXPECT_EQ(CustDispHelper::fromSettings(nullptr, QStringLiteral("pos"), *messages), nullptr);
}

TEST_F(CustDispHelperTest, SendsToTheStationPairedWhenItWasMade) {
  auto doc = settings(Json{{"pos", {{"enabled", true}, {"paired_station", "disp"}}}});
  auto helper = CustDispHelper::fromSettings(doc.get(), QStringLiteral("pos"), *messages);
  ASSERT_NE(helper, nullptr);
  // Loaded after the first helper was made, with another display for the same station; the first
  // helper must keep sending to "disp".
  auto repaired = settings(Json{{"pos", {{"enabled", true}, {"paired_station", "disp2"}}}});
  auto later = CustDispHelper::fromSettings(repaired.get(), QStringLiteral("pos"), *messages);
  ASSERT_NE(later, nullptr);

  const QString o1 = QStringLiteral("o1"), order = QStringLiteral("order"), approved = QStringLiteral("approved");
  const Json orderData{{"uuid", "o1"}};
  // The lambda captures by reference, which holds because awaitTask() finishes before the lambda
  // and the locals go away. Awaiting one send after another fixes the order of the rows.
  awaitTask([&]() -> QCoro::Task<int> {
    co_await helper->setDisplay(o1, order, orderData);
    co_await helper->setDisplay(o1, approved);
    co_await helper->clearDisplay();
    co_await later->clearDisplay();
    co_return 0;
  }());
  // Three rows come from the first helper and one from the second.
  ASSERT_EQ(store->rows.size(), 4u);
  const Json& sent = store->rows.at(0);
  EXPECT_EQ(sent["type"], "cust_disp");
  EXPECT_EQ(sent["from_station"], "pos");
  EXPECT_EQ(sent["to_station"], "disp");
  EXPECT_EQ(sent["header"], (Json{{"order_id", "o1"}, {"status", "order"}}));
  EXPECT_EQ(sent["status"], "order");
  EXPECT_EQ(sent["payload"], orderData);
  EXPECT_EQ(store->rows.at(1)["header"], (Json{{"order_id", "o1"}, {"status", "approved"}}));
  // The approved step passed no order data, so its row has a null payload.
  EXPECT_TRUE(store->rows.at(1)["payload"].is_null());
  // Idle belongs to no order, so the header carries no order_id.
  EXPECT_EQ(store->rows.at(2)["header"], (Json{{"status", "idle"}}));
  EXPECT_EQ(store->rows.at(2)["status"], "idle");
  EXPECT_EQ(store->rows.at(2)["to_station"], "disp");
  EXPECT_EQ(store->rows.at(3)["to_station"], "disp2");
}

}  // namespace
}  // namespace kestrio
