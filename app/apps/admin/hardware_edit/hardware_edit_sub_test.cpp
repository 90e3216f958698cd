/*
 * Checks the hardware page as a whole widget, with real store documents behind it and no CodePay,
 * caller-ID or terminal-link objects. Each test opens the page through the fixture, moves along
 * the rail with the shell's select() and looks at what the shell then shows: the panel, the bar's
 * title and actions, and the messages at the bottom. Replaced panels are deleted later by Qt, so
 * the tests flush those deletions after a select() before they look for widgets. Documents that a
 * panel should show are filled before the page is opened.
 */
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/printers/printer_pool.h"
#include "app/platform/await_task_for_test.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/shell/store_shell.h"
#include "app/state/printers_settings_session.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/clipped_widgets.h"
#include "app/widgets/master_detail_scaffold.h"

namespace kestrio {
namespace {

// The page holds raw pointers into the fixture's documents, sync and context. Members are
// destroyed in reverse order, so `f` has to stay declared before `page`, or the page would outlive
// what it points to.
class HardwarePage : public ::testing::Test {
 protected:
  // Fields left unset here stay null or empty, and several tests rely on that: the Pax action is
  // disabled without commSettings, and the Caller ID entry is unavailable without callerId.
  // Passing false also leaves out the printers document.
  HardwareEditSub& open(bool withPrinters = true) {
    HardwareEditSub::Deps deps;
    deps.back = [this] { backs++; };
    if (withPrinters) {
      deps.printers.printers = &f.context->documents().printers();
      deps.printers.users = &f.context->documents().users();
      deps.printers.sync = f.sync.get();
      deps.printers.context = f.context.get();
    }
    page = std::make_unique<HardwareEditSub>(std::move(deps));
    page->resize(1000, 700);
    return *page;
  }
  // The label under the icon, its lines joined again.
  QString railText(int row) {
    // An item's text is the icon, a newline, then the label, which may itself be broken over
    // lines. Dropping the first section and turning the other newlines into spaces makes
    // "icon\nPrinter\nPool" read "Printer Pool".
    return page->shell()->findChild<QListWidget*>()->item(row)->text().section('\n', 1).replace('\n', ' ');
  }
  // Counts by object name, because the bar has other tool buttons too, such as the back arrow.
  QList<QToolButton*> extraActions() {
    QList<QToolButton*> out;
    for (auto* b : page->shell()->appBar()->findChildren<QToolButton*>()) {
      if (b->objectName() == "configureCurrentStation") out << b;
    }
    return out;
  }

  AdminPageFixture f;
  std::unique_ptr<HardwareEditSub> page;
  int backs = 0;
};

// The table is in rail order, since the loop uses the position of a case as the row it selects.
TEST_F(HardwarePage, ElevenEntriesWithTheirTitlesAndActions) {
  open();
  struct Case {
    const char* label;
    const char* title;
    bool paxAction;
    bool built;  // a printer panel, not the "not available yet" one
  } cases[] = {
      {"Printer Pool", "Hardware", false, true},
      {"Receipt Printer", "Hardware", false, true},
      {"Kitchen Printer", "Hardware", false, true},
      {"Package Printer", "Hardware", false, true},
      {"PDF Receipt", "PDF Receipt (Email / Text)", false, true},
      {"KDS", "Kitchen Display System", false, true},
      {"Pax", "PAX Terminal", true, true},
      {"CodePay WLAN", "CodePay WLAN/LAN", false, true},
      {"Cash Drawer", "Hardware", false, true},
      {"Caller ID", "Hardware", false, false},  // without the reader
      {"Customer Display", "Hardware", false, true},
  };
  // This has to hold before the loop runs: QListWidget::item() gives null for a row past the end,
  // and railText() would dereference it.
  ASSERT_EQ(page->shell()->findChild<QListWidget*>()->count(), 11);
  EXPECT_EQ(page->shell()->index(), 0);
  EXPECT_NE(qobject_cast<PrintersPoolPanel*>(page->shell()->page()), nullptr);
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    page->shell()->select(row);
    // A panel dropped with deleteLater() stays a child of the page until its deferred delete is
    // delivered. No event loop runs here, so without this flush the search below could still find
    // the previous panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(railText(row), c.label);
    EXPECT_EQ(page->shell()->appBar()->title(), c.title);
    EXPECT_EQ(extraActions().size(), c.paxAction ? 1 : 0);
    auto* unavailable = page->shell()->page()->findChild<QLabel*>("hardwareUnavailableText");
    // The label exists exactly when the panel is not built, so one comparison covers both kinds of
    // row.
    EXPECT_EQ(unavailable == nullptr, c.built);
    if (unavailable) EXPECT_EQ(unavailable->text(), QString("%1 is not available yet").arg(c.label));
    // Only the selected panel exists.
    EXPECT_EQ(page->findChildren<PrintersPoolPanel*>().size(), row == 0 ? 1 : 0);
    ++row;
  }
}

TEST_F(HardwarePage, PaxActionWithoutALinkIsOfferedButDisabledAndBackLeaves) {
  open();
  QToolButton* configure = page->configureButton();
  ASSERT_NE(configure, nullptr);
  EXPECT_EQ(page->shell()->index(), HardwareEditSub::paxIndex);
  EXPECT_FALSE(configure->isEnabled());
  EXPECT_EQ(configure->toolTip(), "Configure Current Station");
  EXPECT_EQ(page->_showCommSettingsDialog(), nullptr);

  // Leaving the entry drops its action.
  QPointer<QToolButton> gone(configure);
  // Any entry other than Pax would do here.
  page->shell()->select(8);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(gone);

  // With the Pax action gone, the first tool button found in the bar has to be the back arrow; the
  // count below proves that its click reached the callback.
  page->shell()->appBar()->findChild<QToolButton*>()->click();
  EXPECT_EQ(backs, 1);
}

TEST_F(HardwarePage, WithoutThePrintersDocumentThePoolIsNotOffered) {
  open(false);
  EXPECT_EQ(qobject_cast<PrintersPoolPanel*>(page->shell()->page()), nullptr);
  EXPECT_NE(page->shell()->page()->findChild<QLabel*>("hardwareUnavailableText"), nullptr);
}

TEST_F(HardwarePage, PanelMessagesShowAtTheBottomOfThePage) {
  open();
  auto* pool = qobject_cast<PrintersPoolPanel*>(page->shell()->page());
  ASSERT_NE(pool, nullptr);
  // waitFor() runs an event loop until the coroutine has finished, so the message is already there
  // on the next line.
  QCoro::waitFor(pool->frame()->_uploadToServer());
  EXPECT_EQ(page->lastSnack(), "Printer settings uploaded to server");
}

// The bar's colour at its left edge, halfway down.
QColor hardwarePageSnackGround(HardwareEditSub& page) {
  auto* bar = page.findChild<SnackBarHost*>();
  // An invalid colour stands for "no bar on screen", which callers can tell apart with isValid().
  if (!bar || !bar->isVisible()) return {};
  const QImage shot = bar->grab().toImage();
  // Three pixels in from the left edge is meant to hit the ground and not the text.
  return shot.pixelColor(3, shot.height() / 2);
}

TEST_F(HardwarePage, ADeviceMessageIsShownOnTheGroundOfItsKind) {
  open();
  // A child counts as visible only when its ancestors are shown too, so without this the helper
  // would report no bar at all.
  page->show();
  // The cash drawer test without a station: the orange warning.
  page->shell()->select(8);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* drawer = page->shell()->page()->findChild<QPushButton*>("testCashDrawer");
  ASSERT_NE(drawer, nullptr);
  drawer->click();
  EXPECT_EQ(page->lastSnack(), "No receipt printer configured for this station");
  EXPECT_EQ(hardwarePageSnackGround(*page), QColor(0xFF, 0x98, 0x00));
  // A message of no kind keeps the theme's own ground.
  auto* pool = page->shell();
  // `pool` is the shell here; the panel is fetched from it again after the select, because the
  // earlier one was replaced.
  pool->select(0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoro::waitFor(qobject_cast<PrintersPoolPanel*>(pool->page())->frame()->_uploadToServer());
  const QColor plain = hardwarePageSnackGround(*page);
  // An invalid colour would also differ from the orange, so the next check alone would pass with
  // no bar showing.
  EXPECT_TRUE(plain.isValid());
  EXPECT_NE(plain, QColor(0xFF, 0x98, 0x00));
}

TEST_F(HardwarePage, APrintedTestPageIsConfirmedOnThePage) {
  testing::LoopbackPrinter printer;
  ASSERT_TRUE(printer.listening());
  // The listener's port is put into the stored printer, so the test page travels over a real local
  // socket.
  f.setData(f.context->documents().printers(),
            Json{{"pool", {{"printers", Json::parse(QStringLiteral(R"([{"id":"a","type":"network","name":"Bar",
                "ip":"127.0.0.1","port":%1,"station":"s1"}])").arg(printer.port()).toStdString())}}}});
  open();
  page->show();
  auto* pool = qobject_cast<PrintersPoolPanel*>(page->shell()->page());
  ASSERT_NE(pool, nullptr);
  QToolButton* test = pool->findChild<QToolButton*>(QStringLiteral("poolTest"));
  ASSERT_NE(test, nullptr);
  test->click();
  // Arrival of the bytes and the message on the page are separate events, so each gets its own
  // wait of up to five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !printer.prints().empty(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->lastSnack().isEmpty(); }, 5000));
  EXPECT_EQ(page->lastSnack(), "Test print sent to Bar");
  auto* bar = page->findChild<SnackBarHost*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->current(), "Test print sent to Bar");
}

// Each panel with cards to show: stations, pool printers of each kind, receipt slots,
// kitchen and package printers, KDS stations and a CodePay terminal.
TEST_F(HardwarePage, EveryPanelFitsAtTheWideAndTheNarrowWidth) {
  // The station ids set here, "counter-1" and "bar", are the ones the printers and KDS entries
  // below refer to.
  f.setData(f.context->documents().users(), Json::parse(R"({"counter-1":{"kind":"STATION"},"bar":{"kind":"STATION"}})"));
  f.setData(f.context->documents().printers(), Json{{"pool", {{"printers", Json::parse(R"([
      {"id":"p-usb","type":"usb","name":"Front Counter","usb_name":"EPSON TM-T20III","station":"counter-1","protocol":"escpos"},
      {"id":"p-net","type":"network","name":"Kitchen Line","ip":"192.168.1.60","port":9100,"station":"counter-1","protocol":"escpos"},
      {"id":"p-tspl","type":"network","name":"Bubble Tea Labels","ip":"192.168.1.61","port":9100,"station":"bar","protocol":"tspl"}])")}}},
      {"kitchen", {{"printers", Json::parse(R"([{"name":"Wok and Noodle Line","ip":"192.168.1.60","port":9100,"station":"counter-1"}])")}}},
      {"package", {{"printers", Json::parse(R"([{"name":"Takeout Bags","ip":"192.168.1.60","port":9100,"station":"counter-1"}])")}}}});
  f.setData(f.context->documents().kds(), Json::parse(R"({"stations":{
      "counter-1":{"name":"Grill","desc":"Main grill station","color":"#FF5722","enabled":true,"printer_id":"p-net"}}})"));
  f.setData(f.context->documents().thirdparty(), Json{{"codepay_wlan", {{"ip", "192.168.1.90"}, {"port", 35779}}}});
  ASSERT_TRUE(awaitTask(f.context->setStation(QStringLiteral("counter-1"))).ok());
  (void)awaitTask(f.context->documents().printers().set_receipt_slot_copy("counter-1", 0, "p-usb"));
  (void)awaitTask(f.context->documents().printers().set_receipt_slot_copy("bar", 0, "p-net"));
  HardwareEditSub& p = open();
  // Taken from the rail, so an entry added later is measured as well; eleven entries at two widths
  // make 22 layouts.
  const int panels = p.shell()->findChild<QListWidget*>()->count();
  f.host(&p, QSize(1280, 800));
  for (const QSize size : {QSize(1280, 800), QSize(560, 800)}) {
    for (int row = 0; row < panels; ++row) {
      p.shell()->select(row);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      // The resize follows the select, so the panel under test is the one being laid out at this
      // width.
      f.shell->resize(size);
      settleAdminPage();
      const std::string where = railText(row).toStdString() + " at " + std::to_string(size.width());
      // A panel whose least width passes the window's would widen the frame past the screen.
      EXPECT_EQ(f.shell->width(), size.width()) << where;
      // The offending widgets are listed in the failure text, along with the panel and the width.
      const QStringList cut = testing::clippedWidgets(f.shell.get());
      EXPECT_TRUE(cut.isEmpty()) << where << ":\n" << cut.join("\n").toStdString();
      // Nor does a panel make the user scroll sideways to reach a card's buttons.
      QList<QAbstractScrollArea*> areas{p.shell()->findChild<QAbstractScrollArea*>(QStringLiteral("masterDetailHost"))};
      // Panels may bring scroll areas of their own, so these are checked together with the shell's
      // host area.
      for (QScrollArea* area : p.shell()->page()->findChildren<QScrollArea*>()) areas << area;
      for (const QAbstractScrollArea* area : areas)
        EXPECT_FALSE(area && area->horizontalScrollBar()->isVisible()) << where << ": " << area->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace kestrio
