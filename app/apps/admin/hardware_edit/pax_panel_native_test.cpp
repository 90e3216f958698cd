// The "Pax" entry over a store's documents and the station's terminal link on the
// simulated terminal behind the program's bridge.
#include "app/apps/admin/hardware_edit/pax_panel_native.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/apps/admin/hardware_edit/test/console_terminal.h"
#include "app/platform/await_task_for_test.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

using poslink::CommSettingType;

// Each row gives a stored value in milliseconds and the text to expect. 45500 / 1000 is 45.5 and
// goes up to 46, 45499 stays below the half and gives 45, and -1500 is -1.5 and goes to -2, away
// from zero. A number stored as text counts like the number itself.
TEST(PaxFormatTimeout, WholeSecondsHalvesAwayFromZero) {
  struct Case {
    const char* name;
    std::optional<Json> value;
    const char* shown;
  } cases[] = {
      {"default", Json(60000), "60s"},
      {"half rounds up", Json(45500), "46s"},
      {"just below half", Json(45499), "45s"},
      {"text", Json("45000"), "45s"},
      {"unreadable text", Json("abc"), "60s"},
      {"absent", std::nullopt, "60s"},
      {"null", Json(nullptr), "60s"},
      {"negative half away from zero", Json(-1500), "-2s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An absent value goes in as a null pointer, which differs from the "null" row, where the
    // pointer leads to a JSON null. Both have to end at 60s.
    EXPECT_EQ(_formatTimeout(c.value ? &*c.value : nullptr), QString(c.shown));
  }
}

// The panel takes raw pointers to the context, the sync and the link, so this fixture owns them
// all. Members are destroyed in reverse order, which is why panel stands after f, terminal and
// link: it goes before the things it points to.
class PaxPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_unique<poslink::CommSettingViewModel>(terminal.messenger, *terminal.prefs);
    (void)awaitTask(link->getLocalData());
  }
  // Fills both documents and sets the station before the panel is built, so its first rows already
  // show them. Passing std::nullopt as the station leaves the program without a current one. The
  // returned reference is good until panel is replaced.
  _AllStationsPaxPanel& open(Json users, Json pax, std::optional<QString> station = QStringLiteral("S1")) {
    f.setData(f.context->documents().users(), std::move(users));
    f.setData(f.context->documents().pax(), std::move(pax));
    (void)awaitTask(f.context->setStation(station));
    DevicePanelDeps deps;
    deps.context = f.context.get();
    deps.sync = f.sync.get();
    deps.commSettings = link.get();
    // Messages pile up in the order shown, so last() is the newest and contains() looks through
    // the whole test.
    deps.snack = [this](const QString& m) { messages << m; };
    panel = std::make_unique<PaxPanel>(std::move(deps));
    panel->resize(900, 600);
    return *panel->stations();
  }
  // S2 is written before S1, and "s1" is an employee whose name differs from the station's by case
  // alone. Rows must be picked by kind and come out as S1, S2.
  static Json twoStations() { return Json::parse(R"({"S2":{"kind":"STATION"},"s1":{"kind":"EMPLOYEE"},"S1":{"kind":"STATION"}})"); }
  Json entry(const char* station) { return f.context->documents().pax().curr({"data", station}); }

  AdminPageFixture f;
  testing::ConsoleTerminal terminal;
  std::unique_ptr<poslink::CommSettingViewModel> link;
  std::unique_ptr<PaxPanel> panel;
  QStringList messages;
};

// The current station comes from the context and not from the users document. S1 can therefore be
// copied into the document and uploaded although no row stands for it.
TEST_F(PaxPanelTest, WithoutStationsSaysSoAndSyncAndUploadStillWork) {
  _AllStationsPaxPanel& p = open(Json::object(), Json::object());
  EXPECT_TRUE(p.rows().empty());
  ASSERT_NE(p.findChild<QLabel*>("paxNoStations"), nullptr);
  EXPECT_EQ(p.findChild<QLabel*>("paxNoStations")->text(), "No stations configured");

  QCoro::waitFor(p._syncCurrentStation());
  EXPECT_EQ(entry("S1")["ip"], "127.0.0.1");
  QCoro::waitFor(p._uploadToServer());
  EXPECT_EQ(messages.last(), "PAX settings uploaded to server");
  ASSERT_FALSE(f.remote->pushed.empty());
  // What is pushed is the whole document, with the stations one level down under "data".
  EXPECT_EQ(f.remote->pushed.back()["data"]["S1"]["ip"], "127.0.0.1");
  EXPECT_FALSE(p.uploading());
}

// The exception has to be caught inside _uploadToServer: waitFor would pass it on and fail the
// test. Its what() text ends the message, and uploading() must be false again so that the panel
// does not stay in its busy state.
TEST_F(PaxPanelTest, AThrowingPushSaysSoAndEndsTheUpload) {
  _AllStationsPaxPanel& p = open(twoStations(), Json::object());
  f.remote->beforePush = [] { throw std::runtime_error("network down"); };
  QCoro::waitFor(p._uploadToServer());
  EXPECT_EQ(messages.last(), "Upload error: network down");
  EXPECT_FALSE(p.uploading());
}

// S1 is a station without an entry and shows the defaults; "gone" has an entry but is no station,
// so it gets no row. S2 has a numeric port and a time-out stored as text, and both must still be
// readable: 8443 and 45000 / 1000 = 45s.
TEST_F(PaxPanelTest, RowsShowStoredValuesOrDefaultsAndTheCurrentStation) {
  _AllStationsPaxPanel& p = open(twoStations(), Json::parse(R"({"S2":{"comm_type":"HTTPS","ip":"10.0.0.9",
      "port":8443,"timeout":"45000"},"gone":{"ip":"1.1.1.1"}})"));
  ASSERT_EQ(p.rows().size(), 2u);
  const PaxRowContent& s1 = p.rows()[0];
  EXPECT_EQ(s1.station, "S1 (current)");
  EXPECT_EQ((QStringList{s1.commType, s1.ip, s1.port, s1.timeout}), (QStringList{"TCP", "-", "10009", "60s"}));
  EXPECT_TRUE(s1.bold);
  EXPECT_EQ(s1.ground, PaxRowContent::Ground::current);
  const PaxRowContent& s2 = p.rows()[1];
  EXPECT_EQ((QStringList{s2.station, s2.commType, s2.ip, s2.port, s2.timeout}),
            (QStringList{"S2", "HTTPS", "10.0.0.9", "8443", "45s"}));
  EXPECT_FALSE(s2.bold);
  // S2 has index 1, hence the odd ground. S1 at index 0 would have none, but being the current
  // station gives it its own.
  EXPECT_EQ(s2.ground, PaxRowContent::Ground::odd);

  // A tap selects the row and fills the field; the current one keeps the stronger mark when selected.
  auto rows = p.findChildren<QPushButton*>("paxRow");
  ASSERT_EQ(rows.size(), 2);
  // The click leads to _selectStation with the row's stored entry, which is where the address in
  // the field comes from.
  rows[1]->click();
  EXPECT_EQ(p.selected(), std::optional<QString>("S2"));
  EXPECT_EQ(p.ipField()->text(), "10.0.0.9");
  EXPECT_TRUE(p.rows()[1].bold);
  EXPECT_EQ(p.rows()[1].ground, PaxRowContent::Ground::selected);
  p._selectStation("S1", Json::object());
  EXPECT_EQ(p.rows()[0].ground, PaxRowContent::Ground::selected);
  // An entry without an address leaves the field empty. The "-" of the row is for display and must
  // not turn into text that could be saved.
  EXPECT_EQ(p.ipField()->text(), "");
  p.findChild<QPushButton*>("paxCancel")->click();
  EXPECT_FALSE(p.selected());
  // The panel is never shown here, so isVisible() would be false in any case. isHidden() tells
  // whether the bar itself was hidden.
  EXPECT_TRUE(p.findChild<QWidget*>("paxEditBar")->isHidden());
}

// Saving writes a new entry and does not merge into the old one: HTTPS, 8443, 30000 and "extra"
// all vanish, and TCP, 10009 and 60000 stand beside the new address. S2 is not the current
// station, so the link and its preferences keep 127.0.0.1.
TEST_F(PaxPanelTest, SavingAnotherStationReplacesItsEntryAndLeavesTheLinkAlone) {
  _AllStationsPaxPanel& p = open(twoStations(), Json::parse(R"({"S2":{"comm_type":"HTTPS","ip":"10.0.0.9",
      "port":"8443","timeout":30000,"extra":1}})"));
  p._selectStation("S2", entry("S2"));
  // The blanks around the address must be trimmed before it is stored.
  p.ipField()->setText("  192.168.1.50 ");
  QCoro::waitFor(p._saveIp());
  EXPECT_EQ(entry("S2"), Json::parse(R"({"comm_type":"TCP","ip":"192.168.1.50","port":"10009","timeout":60000})"));
  EXPECT_FALSE(f.context->documents().pax().dirty()) << "written to the box";
  EXPECT_EQ(messages.last(), "Saved IP for S2");
  EXPECT_EQ(p.selected(), std::optional<QString>("S2")) << "the edit bar stays open";
  EXPECT_EQ(link->ip, std::optional<std::string>("127.0.0.1"));
  EXPECT_EQ(terminal.prefs->getString("IP"), std::optional<QString>("127.0.0.1"));
}

TEST_F(PaxPanelTest, SavingTheCurrentStationSetsTheTerminalLink) {
  // The link starts from values unlike the ones a save writes. With the fixture's own TCP and
  // 10009, the checks below would pass even if the save never touched type or port.
  terminal.prefs->setInt("TYPE", static_cast<int>(CommSettingType::HTTPS));
  terminal.prefs->setString("PORT", "8443");
  terminal.prefs->setInt("TIMEOUT", 30000);
  (void)awaitTask(link->getLocalData());
  _AllStationsPaxPanel& p = open(twoStations(), Json::object());
  p._selectStation("S1", Json::object());
  p.ipField()->setText("10.1.2.3");
  QCoro::waitFor(p._saveIp());
  EXPECT_EQ(messages.last(), "Saved IP for S1");
  EXPECT_EQ(link->type(), CommSettingType::TCP);
  // The preference holds the type as a number, and 1 is TCP.
  EXPECT_EQ(terminal.prefs->getInt("TYPE"), std::optional<int>(1));
  EXPECT_EQ(terminal.prefs->getString("IP"), std::optional<QString>("10.1.2.3"));
  EXPECT_EQ(terminal.prefs->getString("PORT"), std::optional<QString>("10009"));
  // The library got the TCP setting: the next terminal is made with it.
  ASSERT_TRUE(awaitTask(link->handshake()).ok());
  // The list has to be non-empty before back() may be called on it.
  ASSERT_FALSE(terminal.library.settingsSeen().empty());
  const auto seen = terminal.library.settingsSeen().back();
  EXPECT_EQ(seen.progId, std::string(terminal::progid::kTcpSetting));
  EXPECT_EQ(seen.address, u"10.1.2.3");
  EXPECT_EQ(seen.port, 10009);
  // 60000 replaces the 30000 set above, so the time-out too went from the save through the link to
  // the library.
  EXPECT_EQ(seen.timeout, 60000);
}

TEST_F(PaxPanelTest, ATerminalThatRefusesTheSettingKeepsTheEntryAndSaysWhy) {
  // A messenger without the Set channel: applying the link fails.
  host::HostMessenger bare;
  // The link is replaced before open(), because open() copies its raw pointer into the panel's
  // deps.
  link = std::make_unique<poslink::CommSettingViewModel>(bare, *terminal.prefs);
  _AllStationsPaxPanel& p = open(twoStations(), Json::object());
  p._selectStation("S1", Json::object());
  p.ipField()->setText("10.1.2.3");
  QCoro::waitFor(p._saveIp());
  // The document is written before the link is applied, so the new address stays in the entry
  // although the terminal step failed. The success message must then be left out.
  EXPECT_EQ(entry("S1")["ip"], "10.1.2.3");
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.last().startsWith("Failed to apply terminal settings: ")) << messages.last().toStdString();
  EXPECT_FALSE(messages.contains("Saved IP for S1"));
  // The link was built on bare, which ends with this body, while the fixture's member would live
  // on until later. It has to go first.
  link.reset();
}

TEST_F(PaxPanelTest, CopyingTheLinkWritesItsTypeName) {
  struct Case {
    const char* name;
    CommSettingType type;
    const char* stored;
  } cases[] = {{"tcp", CommSettingType::TCP, "TCP"}, {"usb", CommSettingType::USB, "USB"},
               {"bluetooth", CommSettingType::BT, "BT"}};
  _AllStationsPaxPanel& p = open(twoStations(), Json::object());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fields are set on the link alone and not in the preferences, so the copy must come from
    // the link's present state. A missing address is stored as an empty string, the port stays
    // text and the time-out stays a number: 1234 is neither rounded nor replaced by 60000.
    link->setType(c.type);
    link->ip.reset();
    link->port = "9";
    link->timeout = 1234;
    QCoro::waitFor(p._syncCurrentStation());
    EXPECT_EQ(entry("S1"), (Json{{"comm_type", c.stored}, {"ip", ""}, {"port", "9"}, {"timeout", 1234}}));
    EXPECT_EQ(messages.last(), "Synced settings for S1");
  }
}

// The copy must stop before it writes, so "data" stays empty. With no current station the S1 row
// also loses its " (current)" ending.
TEST_F(PaxPanelTest, WithoutACurrentStationNothingIsCopied) {
  _AllStationsPaxPanel& p = open(twoStations(), Json::object(), std::nullopt);
  QCoro::waitFor(p._syncCurrentStation());
  EXPECT_EQ(messages.last(), "No station selected");
  EXPECT_TRUE(f.context->documents().pax().curr({"data"}).empty());
  EXPECT_EQ(p.rows()[0].station, "S1");
}

// This goes through the whole hardware page and not through open(). The Pax entry is already the
// page shown, without a select() call, and the title takes its name from the station callback.
TEST_F(PaxPanelTest, ConfigureCurrentStationOpensTheConsoleTitledForTheStation) {
  f.setData(f.context->documents().users(), twoStations());
  (void)awaitTask(f.context->setStation(QStringLiteral("S1")));
  HardwareEditSub::Deps deps;
  deps.station = [this] { return f.context->station().value_or(QString()); };
  deps.commSettings = link.get();
  deps.preferences = terminal.prefs.get();
  deps.printers.printers = &f.context->documents().printers();
  deps.printers.context = f.context.get();
  HardwareEditSub page(std::move(deps));
  page.resize(1200, 800);
  page.show();
  QToolButton* configure = page.configureButton();
  ASSERT_NE(configure, nullptr);
  EXPECT_NE(qobject_cast<PaxPanel*>(page.shell()->page()), nullptr);
  configure->click();
  // Lets the events posted by the click run before the dialog is looked up.
  QCoreApplication::processEvents();
  ASSERT_NE(page.dialog(), nullptr);
  EXPECT_EQ(page.dialog()->heading()->text(), "Configure S1");
  page.dialog()->close();
}

}  // namespace
}  // namespace kestrio
