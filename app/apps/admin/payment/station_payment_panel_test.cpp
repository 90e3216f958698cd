/*
 * Checks how station entries are read and written, first through the flag functions alone and then
 * through a real panel over the fixture's documents. The panel tests fill the users and payment
 * documents, open the panel, work its menus and chips by object name, and compare the stored entry
 * with the redrawn widgets. Each write replaces the panel's content, so widgets are looked up
 * again after a change instead of being kept.
 */
#include "app/apps/admin/payment/station_payment_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/apps/admin/payment/test/payment_panel_fixture.h"

namespace kestrio {
namespace {

Json stationPanelUsers(std::initializer_list<const char*> stations) {
  // The employee is present in every list, so the panel must pick out the stations by kind.
  Json data{{"u1", {{"kind", "EMPLOYEE"}, {"name", "Ann"}}}};
  for (const char* id : stations) data[id] = Json{{"kind", "STATION"}, {"name", id}};
  return data;
}

class StationPanel : public ::testing::Test {
 protected:
  // Both documents are filled before the panel is built, so its first draw already shows them. A
  // second call in the same test replaces the panel.
  StationPaymentPanel& open(Json users, Json payment, std::optional<QString> station = std::nullopt) {
    p.f.setData(p.users(), std::move(users));
    p.f.setData(p.payment(), std::move(payment));
    panel = std::make_unique<StationPaymentPanel>(p.deps(std::move(station)));
    return *panel;
  }
  template <typename T>
  T* find(const QString& name) {
    // Lets pending work finish before the lookup, so that a test sees the redrawn rows.
    settleAdminPage();
    return panel->findChild<T*>(name);
  }
  _PaymentDropdown* gateway(const char* station) {
    return find<_PaymentDropdown>(QStringLiteral("gateway_") + station);
  }
  QPushButton* chip(const char* station, const char* method) {
    return find<QPushButton>(QStringLiteral("chip_%1_%2").arg(station, method));
  }

  PaymentPanelFixture p;
  std::unique_ptr<StationPaymentPanel> panel;
};

TEST(PaymentMethod, ReadsTheFlagsByPrecedenceAndWritesExactlyOne) {
  struct Case {
    const char* name;
    const char* entry;
    _PaymentMethod read;
  };
  // The entries are written as JSON text so that shapes such as null, an array or a flag stored as
  // text can sit in one table.
  const Case cases[] = {
      {"no entry", "null", _PaymentMethod::noGateway},
      {"not a map", "[true]", _PaymentMethod::noGateway},
      {"no flag", "{\"hidden_methods\":[\"cash\"]}", _PaymentMethod::noGateway},
      {"pax over codepay", "{\"pax\":true,\"codepay\":true}", _PaymentMethod::pax},
      {"codepay over wlan", "{\"codepay\":true,\"codepay_wlan\":true}", _PaymentMethod::codepay},
      {"wlan", "{\"codepay_wlan\":true,\"no_gateway\":true}", _PaymentMethod::codepayWlan},
      {"a true that is text", "{\"pax\":\"true\"}", _PaymentMethod::noGateway},
  };
  for (const Case& c : cases) EXPECT_EQ(paymentMethodOf(Json::parse(c.entry)), c.read) << c.name;
  // A round trip for each method: the entry written must have exactly one true flag and read back
  // as the same method.
  for (_PaymentMethod method : kPaymentMethods) {
    const Json entry = paymentMethodEntry(method);
    EXPECT_EQ(entry.size(), 4u);
    int on = 0;
    for (const auto& [key, flag] : entry.items()) on += flag == Json(true);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(paymentMethodOf(entry), method) << paymentMethodText(method).toStdString();
  }
  EXPECT_EQ(paymentMethodText(_PaymentMethod::codepayWlan), "_PaymentMethod.codepayWlan");
}

TEST_F(StationPanel, WithoutStationsItSaysSoUnderTheHeader) {
  // Covers both an empty users document and one that holds only an employee. The payment entry for
  // station1 must not produce a row, because rows come from the users document.
  for (const Json& users : {Json::object(), stationPanelUsers({})}) {
    open(users, Json{{"station1", {{"pax", true}}}});
    ASSERT_NE(find<QLabel>("noStations"), nullptr);
    EXPECT_EQ(find<QLabel>("noStations")->text(), "No stations configured");
    EXPECT_TRUE(panel->findChildren<_PaymentDropdown*>().isEmpty());
  }
}

TEST_F(StationPanel, ChoosingPaxStoresTheFourFlagsAndDropsHiddenMethods) {
  open(stationPanelUsers({"station1", "station2"}),
       Json{{"show_cd", true}, {"station1", {{"codepay", true}, {"hidden_methods", {"cash", "points"}}}}});
  EXPECT_EQ(gateway("station1")->value(), _PaymentMethod::codepay);
  EXPECT_FALSE(chip("station1", "cash")->isChecked());
  // Goes through the same signal as a user's choice, so the write and the message are tested along
  // with the menu.
  gateway("station1")->choose(_PaymentMethod::pax);
  settleAdminPage();
  // Comparing the whole entry also proves that hidden_methods is gone.
  EXPECT_EQ(p.stored()["station1"],
            Json::parse(R"({"no_gateway":false,"pax":true,"codepay":false,"codepay_wlan":false})"));
  EXPECT_EQ(p.stored()["show_cd"], true);
  // station2 has a row but was not touched, and drawing a row must not create an entry.
  EXPECT_FALSE(p.stored().contains("station2"));
  EXPECT_EQ(p.messages, QStringList{QStringLiteral("Saved: station1 \u2192 PAX")});
  EXPECT_EQ(p.durations, std::vector<int>{1000});
  // The tab redraws from the document.
  EXPECT_EQ(gateway("station1")->value(), _PaymentMethod::pax);
  // With hidden_methods dropped, the cash chip that started off is on again.
  EXPECT_TRUE(chip("station1", "cash")->isChecked());
}

TEST_F(StationPanel, TenderChipsEditHiddenMethodsAndKeepTheGateway) {
  open(stationPanelUsers({"station1"}),
       Json{{"station1",
             {{"no_gateway", false}, {"pax", true}, {"hidden_methods", {"gift_card", "cash", "gift_card"}}}}});
  // The points chip starts on, so this click hides the method and appends it to the end of the
  // list; the earlier order and the duplicate stay as they were.
  chip("station1", "points")->click();
  settleAdminPage();
  EXPECT_EQ(p.stored()["station1"]["hidden_methods"], Json::array({"gift_card", "cash", "gift_card", "points"}));
  EXPECT_EQ(p.stored()["station1"]["pax"], true);
  EXPECT_EQ(p.stored()["station1"]["no_gateway"], false);
  chip("station1", "gift_card")->click();  // turned on: its first occurrence goes
  settleAdminPage();
  EXPECT_EQ(p.stored()["station1"]["hidden_methods"], Json::array({"cash", "gift_card", "points"}));
  // Neither of the two chip saves may show a message.
  EXPECT_TRUE(p.messages.isEmpty());
  // A station without an entry starts from an empty one.
  open(stationPanelUsers({"station2"}), Json::object());
  chip("station2", "online_pay")->click();
  settleAdminPage();
  // The new entry has no gateway flags, which paymentMethodOf reads as noGateway.
  EXPECT_EQ(p.stored()["station2"], Json::parse(R"({"hidden_methods":["online_pay"]})"));
}

TEST_F(StationPanel, OnlyTheCurrentStationIsMarked) {
  // The stations are given out of order and in mixed case, so the order checked below has to come
  // from sorting.
  open(stationPanelUsers({"station2", "Station10", "station1"}), Json::object(), QStringLiteral("station2"));
  EXPECT_NE(find<QLabel>("current_station2"), nullptr);
  EXPECT_EQ(find<QLabel>("current_station1"), nullptr);
  EXPECT_EQ(find<QLabel>("current_Station10"), nullptr);
  EXPECT_TRUE(find<QWidget>("stationRow_station2")->property("current").toBool());
  EXPECT_FALSE(find<QWidget>("stationRow_station1")->property("current").toBool());
  // Rows follow the station ids sorted without regard to case.
  QStringList order;
  for (auto* menu : panel->findChildren<_PaymentDropdown*>()) order << menu->objectName();
  // The ids compare as text, not by number: Station10 comes before station2 because "1" sorts
  // before "2".
  EXPECT_EQ(order, (QStringList{"gateway_station1", "gateway_Station10", "gateway_station2"}));
}

TEST_F(StationPanel, AStationWhoseIdLacksThePrefixKeepsItsOwnEntry) {
  open(stationPanelUsers({"bar1"}), Json{{"bar1", {{"codepay_wlan", true}, {"hidden_methods", {"cash"}}}}});
  EXPECT_EQ(gateway("bar1")->value(), _PaymentMethod::codepayWlan);
  EXPECT_FALSE(chip("bar1", "cash")->isChecked());
  chip("bar1", "points")->click();
  settleAdminPage();
  // A chip change adds no missing flags: the entry still holds only the one gateway flag it
  // started with.
  EXPECT_EQ(p.stored()["bar1"], Json::parse(R"({"codepay_wlan":true,"hidden_methods":["cash","points"]})"));
  gateway("bar1")->choose(_PaymentMethod::codepay);
  settleAdminPage();
  EXPECT_EQ(paymentMethodOf(p.stored()["bar1"]), _PaymentMethod::codepay);
  EXPECT_EQ(gateway("bar1")->value(), _PaymentMethod::codepay);
}

TEST_F(StationPanel, RedrawsWhenTheDocumentChangesElsewhere) {
  open(stationPanelUsers({"station1"}), Json::object());
  EXPECT_EQ(gateway("station1")->value(), _PaymentMethod::noGateway);
  // Written straight to the document, not through the panel, so only the changed signal can bring
  // the new gateway and the hidden cash method into the rows.
  p.f.setData(p.payment(), Json{{"station1", {{"pax", true}, {"hidden_methods", {"cash"}}}}});
  EXPECT_EQ(gateway("station1")->value(), _PaymentMethod::pax);
  EXPECT_FALSE(chip("station1", "cash")->isChecked());
}

}  // namespace
}  // namespace kestrio
