// The payment-terminal dialog end to end, offscreen: the hardware page's action opens
// it, the console runs commands through the program's messenger and bridge on the
// simulated terminal, and closing it leaves the store's link settings and takes
// everything the dialog made.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "app/apps/admin/hardware_edit/comm_settings_dialog.h"
#include "app/apps/admin/hardware_edit/hardware_edit_sub.h"
#include "app/apps/admin/hardware_edit/test/console_terminal.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/console/command_panes.h"
#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/receipt_view.h"
#include "app/poslink2/console/test/table_values.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"

namespace kestrio {
namespace {

using namespace poslink;

using poslink::testing::valueOf;

// Any entry holding a value the reply wrote: the table's default values are empty
// on the response side.
bool filled(const Table& table) {
  // Null entries, entries without a type and types other than CellInput are passed over. One
  // non-empty string under kValue is enough, so a partly filled reply also counts.
  for (const EntryPtr& e : table) {
    const DataItemType* type = e ? e->type() : nullptr;
    if (type == nullptr || *type != DataItemType::CellInput) continue;
    const auto* s = (*e)["kValue"].get<std::string>();
    if (s != nullptr && !s->empty()) return true;
  }
  return false;
}

// Text of the first visible top-level widget named consoleMessage, or a null QString when none is
// up. Null and empty strings compare equal in Qt, so the tests check for "no message" against
// QString().
QString shownMessage() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == u"consoleMessage" && w->isVisible())
      return w->findChild<QLabel*>(QStringLiteral("consoleMessageText"))->text();
  return {};
}

class CommSettingsDialogE2E : public ::testing::Test {
 protected:
  // The replacement scheduler drops each callback it is given, so nothing handed to it runs during
  // the test and a message stays up until the test closes it.
  void SetUp() override {
    link = std::make_unique<CommSettingViewModel>(station.messenger, *station.prefs);
    ToastUtil::setScheduler([](std::chrono::milliseconds, QObject*, std::function<void()>) {});
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
  }
  // ToastUtil is set through static calls, so its state would outlast the fixture; the reset keeps
  // the callback-dropping scheduler from reaching later tests.
  void TearDown() override {
    ToastUtil::init(nullptr);
    ToastUtil::setScheduler({});
  }

  // The order of these members matters. The link is built on the station's messenger and
  // preferences, and the page inside the window holds the link, so destruction in reverse order
  // takes the window first and the station last.
  kestrio::testing::ConsoleTerminal station;
  std::unique_ptr<CommSettingViewModel> link;
  QWidget window;
};

TEST_F(CommSettingsDialogE2E, RunsEveryTabOnTheTerminalAndLeavesOnlyTheStoresLinkWhenClosed) {
  // The window owns the page and deletes it with itself. The link and the preferences must both be
  // given, because the configure button is disabled when either is null.
  auto* hardware = new HardwareEditSub({[] { return QStringLiteral("Counter 1"); }, link.get(), station.prefs.get(), {}},
                                       &window);
  hardware->resize(window.size());
  hardware->show();
  EXPECT_EQ(hardware->configureButton()->toolTip(), QStringLiteral("Configure Current Station"));
  // configureButton() selects the Pax entry first, which is what creates the button; the click
  // then goes through the page's own path to the dialog.
  hardware->configureButton()->click();
  QApplication::processEvents();
  // A QPointer, because this dialog is destroyed further down and the test has to see it become
  // null.
  QPointer<_CommSettingsDialog> dialog = hardware->dialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->heading()->text(), QStringLiteral("Configure Counter 1"));
  EXPECT_GE(dialog->width(), 400);
  EXPECT_GE(dialog->height(), 400);
  EXPECT_EQ(dialog->objects().commSettings, link.get()) << "the store's link settings are lent";
  MainPage* page = dialog->page();
  ASSERT_FALSE(page->portrait());

  // The first run has the terminal out of reach, the second has it back. The same tab must show
  // the error and then a normal reply, so a failed run may not leave the page stuck.
  link->setCurrentTab(CurrentTabEnum::TAB_TRANSACTION);
  station.library.setReachesTerminal(false);
  // waitFor runs an event loop until the task ends, so the reply is in the tables when the next
  // line reads them.
  QCoro::waitFor(page->startAction());
  EXPECT_EQ(valueOf(dialog->objects().responses->transactionData(), "responseCode"), "ERROR");
  EXPECT_TRUE(page->homeView(Command::TRANSACTION)->responsePane()->list()->showsError());
  station.library.setReachesTerminal(true);
  QCoro::waitFor(page->startAction());
  ASSERT_EQ(shownMessage(), QString());
  const Table& sale = dialog->objects().responses->transactionData();
  EXPECT_EQ(valueOf(sale, "responseCode"), "000000");
  CommonHomeView* view = page->homeView(Command::TRANSACTION);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->selector()->currentIndex(), 1);
  QWidget* codeRow = nullptr;
  // Rows are found by the entry's kID, which is looked up through its name. If the entry is not
  // shown, codeRow stays null, the cast yields null too and the assertion stops the test before
  // anything is dereferenced.
  for (const EntryPtr& e : view->responsePane()->model()->showList())
    if (e->name() == "responseCode") codeRow = view->responsePane()->list()->rowFor(QString::fromStdString(e->kID()));
  ASSERT_NE(qobject_cast<InputItem*>(codeRow), nullptr);
  EXPECT_EQ(qobject_cast<InputItem*>(codeRow)->field()->text(), QStringLiteral("000000")) << "the pane shows the reply";
  EXPECT_TRUE(page->actionLabels().contains(QStringLiteral("receipt")));
  auto* receipt = qobject_cast<ReceiptView*>(page->openReceipt());
  ASSERT_NE(receipt, nullptr);
  // Equality alone would also hold for two empty amounts, so the next line requires some text.
  EXPECT_EQ(receipt->items().amountItem, *page->receipt().approvedAmount);
  EXPECT_FALSE(receipt->items().amountItem.isEmpty());
  EXPECT_EQ(receipt->items().transactionTypeItem, QStringLiteral("Credit Sale:"));
  receipt->close();

  // Each tab with the command group it runs; the transaction tab was covered above.
  const std::pair<CurrentTabEnum, Command> others[] = {
      {CurrentTabEnum::TAB_BATCH, Command::BATCH},     {CurrentTabEnum::TAB_MANAGE, Command::MANAGE},
      {CurrentTabEnum::TAB_FORM, Command::FORM},       {CurrentTabEnum::TAB_DEVICE, Command::DEVICE},
      {CurrentTabEnum::TAB_PAYLOAD, Command::PAYLOAD}, {CurrentTabEnum::TAB_PED, Command::PED},
      {CurrentTabEnum::TAB_REPORT, Command::REPORT},
  };
  for (const auto& [tab, group] : others) {
    SCOPED_TRACE(commandGroupName(group));
    link->setCurrentTab(tab);
    QApplication::processEvents();
    QCoro::waitFor(page->startAction());
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(shownMessage(), QString());
    EXPECT_TRUE(filled(dialog->objects().responses->data(group))) << "the reply fills the group's table";
    EXPECT_EQ(page->homeView(group)->selector()->currentIndex(), 1);
    // A message left open by one group would be read by shownMessage() in the next round and
    // blamed on the wrong command.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == u"consoleMessage") w->close();
  }

  // The list is taken while the dialog still lives, since it cannot be asked afterwards. Each raw
  // pointer goes into a QPointer, which turns null when its object is destroyed.
  const QList<QObject*> made = dialog->ownObjects();
  std::vector<QPointer<QObject>> watched(made.begin(), made.end());
  QPointer<MainPage> pageWatch(page);
  dialog->findChild<QPushButton*>(QStringLiteral("commSettingsClose"))->click();
  // processEvents() alone does not carry out deletions posted by deleteLater() here, so these
  // events are sent explicitly before the pointers are checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(pageWatch);
  for (const QPointer<QObject>& object : watched) EXPECT_FALSE(object) << "everything the dialog made is gone";
  // The link was only lent to the dialog: its values, and the address in the preferences, must
  // outlive everything checked above.
  EXPECT_EQ(link->ip, std::optional<std::string>("127.0.0.1")) << "the store keeps its link settings";
  EXPECT_EQ(link->type(), CommSettingType::TCP);
  EXPECT_EQ(station.prefs->getString("IP"), std::optional<QString>(QStringLiteral("127.0.0.1")));

  // A second opening shows its own objects, nothing of the first.
  hardware->configureButton()->click();
  // The page is asked again, because the earlier pointer followed the first dialog and is null by
  // now.
  QApplication::processEvents();
  QPointer<_CommSettingsDialog> again = hardware->dialog();
  ASSERT_TRUE(again);
  link->setCurrentTab(CurrentTabEnum::TAB_TRANSACTION);
  QCoro::waitFor(again->page()->startAction());
  EXPECT_EQ(shownMessage(), QString());
  EXPECT_EQ(valueOf(again->objects().responses->transactionData(), "responseCode"), "000000");
  CommonHomeView* second = again->page()->homeView(Command::TRANSACTION);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->selector()->currentIndex(), 1);
  // The pane's first entry must be the very one in the new dialog's table; a pane still bound to
  // the first dialog's data would fail here.
  EXPECT_EQ(second->responsePane()->model()->dataSource()->front(),
            again->objects().responses->transactionData().front());
  again->close();
}

}  // namespace
}  // namespace kestrio
