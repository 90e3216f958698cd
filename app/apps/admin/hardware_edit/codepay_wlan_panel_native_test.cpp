// The "CodePay WLAN" entry over a store's documents, a scripted platform answer and a
// CodePay terminal on loopback.
#include "app/apps/admin/hardware_edit/codepay_wlan_panel_native.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorotimer.h>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/apps/ecr/test/scripted_codepay_peer.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

// The bullet count is the length minus six, so ten characters give four bullets and seven give
// one. At exactly six nothing is hidden and the id shows whole. An empty id and an absent one
// share the same placeholder.
TEST(CodePayMaskedAppId, BulletsForAllButTheLastSix) {
  struct Case {
    const char* name;
    std::optional<QString> appId;
    QString shown;
  } cases[] = {
      {"ten characters", QString("ABCD123456"), QString("••••123456")},
      {"seven characters", QString("A123456"), QString("•123456")},
      {"six whole", QString("123456"), QString("123456")},
      {"empty", QString(""), QString("(not configured)")},
      {"none", std::nullopt, QString("(not configured)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(codePayMaskedAppId(c.appId), c.shown);
  }
}

// Spaces around the number are ignored, so " 8080 " gives 8080. Trailing letters void the whole
// text: "12x" gives 35779, not 12.
TEST(CodePayPortOf, IntegerElseTheDefault) {
  struct Case {
    const char* text;
    std::int64_t port;
  } cases[] = {{"", 35779}, {"abc", 35779}, {" 8080 ", 8080}, {"12x", 35779}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(codePayPortOf(c.text), c.port);
  }
}

class CodePayPanel : public ::testing::Test {
 protected:
  // Builds the panel over the given document at station S1. With `wait` the start-up fetch has
  // finished on return, so the app id is already in the entry. Without it `answer` goes unused,
  // the slow fetch takes over, and the test must itself wait on loading(). A second call in one
  // test replaces the earlier panel, so references to that one dangle.
  CodePayWlanPanel& open(Json thirdparty, PlatformSettingAnswer answer, bool wait = true) {
    // The document and the station are set before the panel exists, because the panel fills its
    // fields from them when it opens.
    f.setData(f.context->documents().thirdparty(), std::move(thirdparty));
    (void)awaitTask(f.context->setStation(QStringLiteral("S1")));
    DevicePanelDeps deps;
    deps.context = f.context.get();
    deps.sync = f.sync.get();
    deps.tonedSnack = [this](const QString& m, DeviceMessageKind k) {
      messages << m;
      kinds.push_back(k);
    };
    PlatformSettingFetch fetch = [this, answer](QString id) -> QCoro::Task<PlatformSettingAnswer> {
      asked << id;
      co_return answer;
    };
    panel = std::make_unique<CodePayWlanPanel>(std::move(deps), wait ? fetch : slowFetch());
    if (wait) QCoro::waitFor(panel->loading());
    return *panel;
  }
  // A fetch that answers a short while later.
  PlatformSettingFetch slowFetch() {
    return [this](QString) -> QCoro::Task<PlatformSettingAnswer> {
      // The pause lets a test look at the panel between its construction and the answer.
      co_await QCoro::sleepFor(std::chrono::milliseconds(50));
      co_return PlatformSettingAnswer{false, QString("LATE")};
    };
  }
  Json entry() { return f.context->documents().thirdparty().curr({"data", "codepay_wlan"}); }

  // Declared before `panel`, so it is destroyed after it: the panel holds raw pointers to the
  // context and the sync taken from here.
  AdminPageFixture f;
  std::unique_ptr<CodePayWlanPanel> panel;
  QStringList messages;
  std::vector<DeviceMessageKind> kinds;
  QStringList asked;
};

TEST_F(CodePayPanel, ShowsThePlatformIdMaskedAndCopiesItIntoTheEntry) {
  CodePayWlanPanel& p = open(Json{{"codepay_wlan", {{"app_id", "old"}, {"ip", "10.0.0.7"}, {"port", 4000}}},
                                  {"other", {{"k", 1}}}},
                             {false, QString("APP0123456")});
  EXPECT_EQ(asked, QStringList{"codepay_app_id"});
  EXPECT_EQ(p.appIdValue()->text(), "••••123456");
  EXPECT_EQ(p.ipField()->text(), "10.0.0.7");
  EXPECT_EQ(p.portField()->text(), "4000");
  // The start-up fetch changes app_id alone: "old" becomes the platform's id while ip and port
  // stay as stored.
  EXPECT_EQ(entry(), (Json{{"app_id", "APP0123456"}, {"ip", "10.0.0.7"}, {"port", 4000}}));
  // The copied id is saved by the load itself; nobody has to press anything for it to be kept.
  EXPECT_FALSE(f.context->documents().thirdparty().dirty()) << "saved";
  EXPECT_EQ(f.context->documents().thirdparty().curr({"data", "other", "k"}), 1);
}

TEST_F(CodePayPanel, LoadingThenNotConfiguredWithoutAnEntry) {
  CodePayWlanPanel& p = open(Json::object(), {}, false);
  EXPECT_EQ(p.appIdValue()->text(), "Loading...");
  EXPECT_EQ(p.ipField()->text(), "");
  // The default port is only displayed. The entry checked at the end holds app_id and nothing
  // else, so opening the panel does not store a port.
  EXPECT_EQ(p.portField()->text(), "35779");
  QCoro::waitFor(p.loading());
  EXPECT_EQ(p.appIdValue()->text(), "LATE");
  EXPECT_EQ(entry(), (Json{{"app_id", "LATE"}}));
}

// Saving writes a new entry from the fields and the app id instead of merging, so the stored
// timeout of 30000 is gone afterwards. The three cases separate a fetch that failed, which keeps
// "KEEPME", from a platform that answered without a value, which clears the id.
TEST_F(CodePayPanel, SaveReplacesTheEntryAndKeepsTheStoredIdOnlyWhenTheFetchFailed) {
  struct Case {
    const char* name;
    PlatformSettingAnswer answer;
    const char* storedAppId;
  } cases[] = {
      {"fetch failed keeps the stored id", {true, std::nullopt}, "KEEPME"},
      {"no setting writes empty", {false, std::nullopt}, ""},
      {"platform id", {false, QString("NEWID")}, "NEWID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    CodePayWlanPanel& p =
        open(Json{{"codepay_wlan", {{"app_id", "KEEPME"}, {"ip", "1.1.1.1"}, {"port", 1}, {"timeout", 30000}}}},
             c.answer);
    // The label shows the platform's answer, not the stored id: after a failed fetch it reads as
    // not configured although "KEEPME" is still in the entry.
    if (!c.answer.value) {
      EXPECT_EQ(p.appIdValue()->text(), "(not configured)");
    }
    p.ipField()->setText(" 192.168.1.9 ");
    // Saving normalises both fields: the address loses its outer spaces, and the unreadable port
    // replaces the stored 1 with 35779.
    p.portField()->setText("abc");
    QCoro::waitFor(p._saveSettings());
    EXPECT_EQ(entry(), (Json{{"app_id", c.storedAppId}, {"ip", "192.168.1.9"}, {"port", 35779}}));
    EXPECT_EQ(messages.last(), "CodePay WLAN settings saved");
  }
}

TEST_F(CodePayPanel, TheTestUsesTheStoredAddressNotTheField) {
  testing::ScriptedCodePayPeer peer;
  CodePayWlanPanel& p = open(Json{{"codepay_wlan", {{"ip", "127.0.0.1"}, {"port", peer.port()}}}}, {true, {}});
  // The peer listens on loopback, so the single connection counted below can only have come from
  // the stored 127.0.0.1. An edit in the field takes effect after it is saved.
  p.ipField()->setText("10.255.255.1");
  QCoro::waitFor(p._testConnection());
  EXPECT_EQ(peer.connections(), 1);
  EXPECT_EQ(messages.last(), "Connection successful!");
  EXPECT_EQ(kinds.back(), DeviceMessageKind::success);
  EXPECT_FALSE(p.testing());

  // The field still matters in one way: if it is blank after trimming, the test stops with a
  // message before any connection, though the stored address would work. The peer's count
  // therefore stays at 1.
  p.ipField()->setText("  ");
  QCoro::waitFor(p._testConnection());
  EXPECT_EQ(messages.last(), "IP Address is required");
  EXPECT_EQ(peer.connections(), 1);
}

TEST_F(CodePayPanel, ARefusedTerminalFailsTheTest) {
  quint16 closed = 0;
  {
    // The peer lives only for this block. Its port was in use a moment ago and has no listener
    // once the block ends, so connecting to it is refused.
    testing::ScriptedCodePayPeer gone;
    closed = gone.port();
  }
  CodePayWlanPanel& p = open(Json{{"codepay_wlan", {{"ip", "127.0.0.1"}, {"port", closed}}}}, {true, {}});
  QCoro::waitFor(p._testConnection());
  EXPECT_EQ(messages.last(), "Connection failed. Check IP address and ensure device is on.");
  EXPECT_EQ(kinds.back(), DeviceMessageKind::failure);
}

TEST_F(CodePayPanel, TheBadgeFollowsThePaymentDocument) {
  CodePayWlanPanel& p = open(Json::object(), {true, {}});
  EXPECT_EQ(p.badge()->text(), "Not Enabled for S1");
  EXPECT_FALSE(p.notice()->isHidden());
  // The key is the station's id, the same S1 that open() set. The change is made after the panel
  // was built, so the badge and the notice must update from the document without a reload.
  f.context->documents().payment().set_curr({"data", "S1"}, Json{{"codepay_wlan", true}});
  EXPECT_EQ(p.badge()->text(), "Enabled");
  EXPECT_TRUE(p.notice()->isHidden());
}

// The load has already put ID1 into the document, so the push must carry it next to the unrelated
// "other" entry.
TEST_F(CodePayPanel, UploadPushesTheWholeDocument) {
  CodePayWlanPanel& p = open(Json{{"other", {{"k", 2}}}}, {false, QString("ID1")});
  QCoro::waitFor(p._uploadToServer());
  EXPECT_EQ(messages.last(), "CodePay WLAN settings uploaded to server");
  ASSERT_FALSE(f.remote->pushed.empty());
  EXPECT_EQ(f.remote->pushed.back()["data"]["other"]["k"], 2);
  EXPECT_EQ(f.remote->pushed.back()["data"]["codepay_wlan"]["app_id"], "ID1");
}

TEST_F(CodePayPanel, AThrowingPushSaysSoAndEndsTheUpload) {
  CodePayWlanPanel& p = open(Json::object(), {false, QString("ID1")});
  // The hook throws inside the push. The panel has to catch it, show the exception's text after
  // its own prefix, and clear the uploading flag so that the button does not stay busy.
  f.remote->beforePush = [] { throw std::runtime_error("network down"); };
  QCoro::waitFor(p._uploadToServer());
  EXPECT_EQ(messages.last(), "Upload error: network down");
  EXPECT_FALSE(p.uploading());
}

TEST_F(CodePayPanel, TheHelpActionOpensTheSetupDialogWithTheAddressAsText) {
  HardwareEditSub::Deps deps;
  deps.printers.printers = &f.context->documents().printers();
  deps.printers.context = f.context.get();
  deps.codePayDocsUrl = "https://docs.example.test/codepay/wlan";
  HardwareEditSub page(std::move(deps));
  // The help button belongs to this entry, so the entry is selected before the app bar is
  // searched.
  page.shell()->select(HardwareEditSub::codePayIndex);
  QToolButton* help = nullptr;
  for (auto* b : page.shell()->appBar()->findChildren<QToolButton*>())
    if (b->objectName() == "codePayWlanHelp") help = b;
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->toolTip(), "CodePay WLAN Help");
  help->click();
  // The dialog is looked up under the page, so it has to be created as a descendant of it with
  // this object name.
  auto* dialog = page.findChild<QDialog*>("codePayHelp");
  ASSERT_NE(dialog, nullptr);
  auto* url = dialog->findChild<QLabel*>("codePayDocsUrl");
  EXPECT_EQ(url->text(), "https://docs.example.test/codepay/wlan");
  // Plain text makes the label show the address literally; QLabel's automatic format could read a
  // configured value as rich text.
  EXPECT_EQ(url->textFormat(), Qt::PlainText);
  dialog->reject();
}

TEST_F(CodePayPanel, TheHelpDialogClosesOnATapOutsideIt) {
  HardwareEditSub::Deps deps;
  deps.printers.printers = &f.context->documents().printers();
  deps.printers.context = f.context.get();
  HardwareEditSub page(std::move(deps));
  page.resize(900, 600);
  page.show();
  // QPointer turns null when the dialog is destroyed, which lets the last check tell a deleted
  // dialog from one that is merely hidden.
  QPointer<QDialog> dialog = _showHelpDialog(&page, "https://docs.example.test/codepay/wlan");
  auto* barrier = page.findChild<QWidget*>("dialogBarrier");
  ASSERT_NE(barrier, nullptr);
  // The point is near the barrier's top left corner, so it misses the dialog's own area.
  QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
  // deleteLater only posts an event, and no event loop runs here to deliver it, so it is flushed
  // by hand.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

}  // namespace
}  // namespace kestrio
