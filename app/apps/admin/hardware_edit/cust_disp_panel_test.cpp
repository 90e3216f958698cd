// The "Customer Display" entry over a store's cust_disp and users documents.
#include "app/apps/admin/hardware_edit/cust_disp_panel.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// The fixture's page data is declared before the panel, so the panel is destroyed first, while the
// context and documents it refers to still exist.
class CustDisp : public ::testing::Test {
 protected:
  CustDispSettingsSession& doc() { return f.context->documents().custDisp(); }
  // Without a users argument there are three stations, B, a and c. Both documents are filled
  // before the panel is made, so its first build already shows them.
  CustDispPanel& open(Json stations, Json users = Json::parse(
                                         R"({"B":{"kind":"STATION"},"a":{"kind":"STATION"},"c":{"kind":"STATION"}})")) {
    f.setData(f.context->documents().users(), std::move(users));
    f.setData(doc(), Json{{"stations", std::move(stations)}});
    DevicePanelDeps deps;
    deps.context = f.context.get();
    deps.sync = f.sync.get();
    deps.snack = [this](const QString& m) { messages << m; };
    panel = std::make_unique<CustDispPanel>(std::move(deps));
    panel->show();
    return *panel;
  }
  // Finds a control on the station's present card, or null when the card or the control is
  // missing. Cards replaced by a rebuild are destroyed first, so call this again after a change
  // instead of keeping an older pointer.
  template <typename W>
  W* in(const QString& station, const char* name) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget* card = panel->card(station);
    return card ? card->findChild<W*>(name) : nullptr;
  }
  // Reads the entry as edited in memory, whether saved or not.
  Json entry(const char* station) { return doc().curr({"data", "stations", station}); }

  AdminPageFixture f;
  std::unique_ptr<CustDispPanel> panel;
  QStringList messages;
};

TEST_F(CustDisp, NoStationsNoCards) {
  CustDispPanel& p = open(Json::object(), Json::object());
  ASSERT_NE(p.findChild<QLabel*>("custDispNoStations"), nullptr);
  EXPECT_EQ(p.findChild<QLabel*>("custDispNoStations")->text(), "No stations configured.");
  EXPECT_EQ(p.card("a"), nullptr);
}

// Station "a" is stored as paired with itself, "c" has a mode that is not on offer and "B" has no
// entry. Opening the panel must show these without altering the document.
TEST_F(CustDisp, PairingNeverOffersTheOwnStationAndDefaultsShowUnstored) {
  open(Json{{"a", {{"enabled", true}, {"paired_station", "a"}, {"extra", 1}}},
            {"c", {{"enabled", true}, {"paired_station", "B"}, {"pay_mode", "kiosk"}}}});
  auto* paired = in<QComboBox>("a", "custDispPaired");
  ASSERT_NE(paired, nullptr);
  QStringList offered;
  for (int i = 0; i < paired->count(); ++i) offered << paired->itemText(i);
  EXPECT_EQ(offered, (QStringList{"B", "c"}));
  EXPECT_EQ(paired->currentIndex(), -1) << "a pairing with itself shows no choice";
  EXPECT_EQ(in<QComboBox>("a", "custDispPayMode")->currentText(), "Host Pay (POS processes payment)");
  EXPECT_EQ(in<QLineEdit>("a", "custDispWelcome")->text(), "Welcome!");
  EXPECT_EQ(in<QComboBox>("c", "custDispPaired")->currentText(), "B");
  EXPECT_EQ(in<QComboBox>("c", "custDispPayMode")->currentIndex(), -1) << "another stored mode shows no choice";
  EXPECT_FALSE(doc().dirty()) << "nothing is stored until a control changes";
  EXPECT_TRUE(panel->saveButton()->isHidden());
  EXPECT_EQ(in<QComboBox>("B", "custDispPaired"), nullptr) << "controls only while switched on";
}

// The whole entry is compared, so a switch that dropped the hidden settings would fail. Both
// clicks rebuild the cards, hence each control is looked up afresh.
TEST_F(CustDisp, SwitchingOffKeepsThePairingModeAndMessage) {
  open(Json{{"a", {{"enabled", true}, {"paired_station", "c"}, {"pay_mode", "customer"}, {"welcome_msg", "Hi"}}}});
  in<QCheckBox>("a", "custDispEnabled")->click();
  EXPECT_EQ(entry("a"), (Json{{"enabled", false}, {"paired_station", "c"}, {"pay_mode", "customer"}, {"welcome_msg", "Hi"}}));
  EXPECT_EQ(in<QComboBox>("a", "custDispPaired"), nullptr);
  in<QCheckBox>("a", "custDispEnabled")->click();
  EXPECT_EQ(in<QComboBox>("a", "custDispPaired")->currentText(), "c");
  EXPECT_EQ(in<QComboBox>("a", "custDispPayMode")->currentData().toString(), "customer");
  EXPECT_EQ(in<QLineEdit>("a", "custDispWelcome")->text(), "Hi");
  EXPECT_TRUE(panel->unsaved());
}

TEST_F(CustDisp, TypingMarksUnsavedAndUploadSavesThenPushes) {
  CustDispPanel& p = open(Json{{"B", {{"enabled", true}}}});
  QLineEdit* welcome = in<QLineEdit>("B", "custDispWelcome");
  welcome->setFocus();
  // Moves the cursor to the end without selecting, so the keys are appended: the displayed
  // "Welcome!" plus "!!" gives "Welcome!!!".
  welcome->end(false);
  QTest::keyClicks(welcome, "!!");
  // The same pointer as before typing proves that no rebuild replaced the field between the keys.
  EXPECT_EQ(in<QLineEdit>("B", "custDispWelcome"), welcome) << "the field typed in stays";
  EXPECT_EQ(entry("B")["welcome_msg"], "Welcome!!!");
  EXPECT_TRUE(p.unsaved());
  EXPECT_FALSE(p.saveButton()->isHidden());
  EXPECT_TRUE(doc().dirty());

  QCoro::waitFor(p._uploadToServer());
  EXPECT_FALSE(p.unsaved());
  EXPECT_FALSE(doc().dirty()) << "saved before the push";
  EXPECT_EQ(messages.last(), "Customer display settings uploaded to server");
  // Stops here when nothing was pushed, as back() on an empty list is undefined.
  ASSERT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(f.remote->pushed.back()["data"]["stations"]["B"]["welcome_msg"], "Welcome!!!");
  EXPECT_TRUE(p.saveButton()->isHidden());
}

// Two uploads on one panel: the first fails at the save, the second gets past it and fails at the
// push. Each must end with uploading() false, or the panel would refuse further uploads.
TEST_F(CustDisp, UploadStopsAtAFailedSaveAndAThrowingPushEndsIt) {
  CustDispPanel& p = open(Json{{"B", {{"enabled", true}}}});
  QLineEdit* welcome = in<QLineEdit>("B", "custDispWelcome");
  welcome->setFocus();
  welcome->end(false);
  QTest::keyClicks(welcome, "!");
  ASSERT_TRUE(p.unsaved());
  // A number without a JSON form: the box refuses the document.
  doc().set_curr({"data", "broken"}, std::numeric_limits<double>::infinity());
  QCoro::waitFor(p._uploadToServer());
  EXPECT_TRUE(messages.last().startsWith("Save failed: ")) << messages.last().toStdString();
  EXPECT_TRUE(f.remote->pushed.empty()) << "nothing pushed after a failed save";
  // The edit has not been stored, so it still has to count as unsaved.
  EXPECT_TRUE(p.unsaved());
  EXPECT_FALSE(p.uploading());

  // A plain number makes the document storable again, so the next upload reaches the push, where
  // the hook throws.
  doc().set_curr({"data", "broken"}, 0);
  f.remote->beforePush = [] { throw std::runtime_error("network down"); };
  QCoro::waitFor(p._uploadToServer());
  EXPECT_EQ(messages.last(), "Upload error: network down");
  EXPECT_FALSE(p.uploading());
}

TEST_F(CustDisp, ChoosingAPairingSetsOnlyThatKey) {
  CustDispPanel& p = open(Json{{"B", {{"enabled", true}, {"note", "kept"}}}});
  auto* paired = in<QComboBox>("B", "custDispPaired");
  paired->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated, so the user's choice is imitated by hand. For "B"
  // the box holds a and c, which makes index 1 "c".
  emit paired->activated(1);
  // The emit has rebuilt the cards and put the old box up for deletion, so the check reads the
  // document instead of the control.
  EXPECT_EQ(entry("B"), (Json{{"enabled", true}, {"note", "kept"}, {"paired_station", "c"}}));
  QCoro::waitFor(p.saveDocument());
  EXPECT_FALSE(p.unsaved());
  EXPECT_FALSE(doc().dirty());
}

}  // namespace
}  // namespace kestrio
