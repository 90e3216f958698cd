// The console page offscreen over the station's preferences, a link whose answers
// are canned per channel (or held back), runs of the groups that the test gives, and
// toasts on a clock that never ends them.
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include "app/platform/local_box.h"
#include "app/platform/preferences.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/log_setting_view_model.h"
#include "app/poslink2/channels/sdk_view_models.h"
#include "app/poslink2/console/command_panes.h"
#include "app/poslink2/console/main_page.h"
#include "app/poslink2/console/test/canned_messenger.h"
#include "app/poslink2/console/test/table_values.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"
#include "poslink/log_set_messages.h"
#include "poslink/set_messages.h"
#include "poslink/transaction_messages.h"

namespace kestrio::poslink {
namespace {

using codec::List;
using codec::Value;
using testing::channel;
using testing::encoded;

// Answers from canned replies; a held channel's answers wait for release().
class HoldingMessenger final : public BinaryMessenger {
 public:
  void setMessageHandler(const QString&, BinaryMessageHandler) override {}
  bool hasHandler(const QString& name) const override { return replies.contains(name); }
  void send(const QString& name, const QByteArray&, std::function<void(const QByteArray&)> onReply) override {
    sent << name;
    if (held.contains(name)) {
      pending.push_back([this, name, onReply] { onReply(replies.value(name)); });
      return;
    }
    onReply(replies.value(name));
  }
  void release() {
    auto waiting = std::move(pending);
    pending.clear();
    for (auto& answer : waiting) answer();
  }
  QHash<QString, QByteArray> replies;
  QSet<QString> held;
  QStringList sent;
  std::vector<std::function<void()>> pending;
};

struct RunCall {
  Command group;
  std::string command;
};

std::string firstCommand(const Table& request) {
  if (request.empty()) return {};
  const auto* value = (*request.front())["kValue"].get<EnumValue>();
  return value ? value->name() : std::string();
}

void setValue(Table& table, const char* name, std::string value) {
  for (const EntryPtr& e : table)
    if (e && e->name() == name) {
      e->set("kValue", std::move(value));
      return;
    }
}

using testing::valueOf;

POSLinkTransaction::TransactionDoCreditResponse approvedSale() {
  using namespace POSLinkTransaction;
  TransactionDoCreditResponse r;
  r.responseCode = "000000";
  r.responseMessage = "OK";
  r.transactionType = TransactionTransactionType::Sale;
  r.hostInformation = TransactionHostInformationResponse();
  r.amountInformation = TransactionAmountResponse();
  r.amountInformation->approvedAmount = "1234";
  r.traceInformation = TransactionTraceResponse();
  r.traceInformation->timeStamp = "20240131235959";
  r.accountInformation = TransactionAccountResponse();
  return r;
}

class ConsolePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    prefs = std::make_unique<Preferences>(LocalBox::openFile(dir.filePath("prefs.db"), "prefs"));
    const auto& set = POSLinkSet::POSLinkSetApiCodecSerializer::instance();
    for (const char* setter : {"setTCPSetting", "setHttpSetting", "setHttpsSetting", "setSslSetting",
                               "setUartSetting", "setBTSetting", "setUsbSetting", "setAIDLSetting", "cancel",
                               "remove"})
      messenger.replies.insert(channel("Set", setter), encoded(set, Value(List{Value()})));
    messenger.replies.insert(channel("LogSet", "setLogSetting"),
                             encoded(POSLinkLogSet::POSLinkLogSetApiCodecSerializer::instance(),
                                     Value(List{Value()})));
    answerHandshake(true);
    ToastUtil::setScheduler([this](std::chrono::milliseconds length, QObject*, std::function<void()>) {
      if (auto* toast = ToastUtil::shownToast()) toasts.push_back({toast->text(), length});
    });
    comm = std::make_unique<CommSettingViewModel>(messenger, *prefs);
    log = std::make_unique<LogSettingViewModel>(messenger, *prefs);
    android = std::make_unique<AndroidViewModel>(messenger);
    QApplication::processEvents();
    reply = std::make_shared<POSLinkTransaction::TransactionDoCreditResponse>(approvedSale());
  }
  void TearDown() override {
    page.reset();
    ToastUtil::init(nullptr);
    ToastUtil::setScheduler({});
  }
  void answerHandshake(bool answered) {
    messenger.replies.insert(channel("Set", "handshake"),
                             encoded(POSLinkSet::POSLinkSetApiCodecSerializer::instance(),
                                     Value(List{Value(answered)})));
  }
  // The runs: each records its call and, as a runner does, fills the response table
  // in place from `reply`.
  ConsoleRuns runs() {
    ConsoleRuns r;
    r.run = [this](Command group, ResponseDataBase& store, Table request) {
      return run(group, store, std::move(request));
    };
    r.startPolling = [this](ReportStatusViewModel&) { ++polls; };
    return r;
  }
  QCoro::Task<ChannelResult<codec::RecordPtr>> run(Command group, ResponseDataBase& store, Table request) {
    calls.push_back({group, firstCommand(request)});
    if (failRun) co_return ChannelResult<codec::RecordPtr>();
    Table& table = store.data(group);
    setValue(table, "responseCode", reply->responseCode.value_or(""));
    setValue(table, "responseMessage", reply->responseMessage.value_or(""));
    co_return ChannelResult<codec::RecordPtr>::success(reply);
  }
  MainPage& open(QSize size = QSize(1000, 600)) {
    page = std::make_unique<MainPage>(
        ConsoleObjects{&requests, &responses, comm.get(), log.get(), &pageFlags, &status, android.get()}, runs());
    page->resize(size);
    page->show();
    QApplication::processEvents();
    return *page;
  }
  void tab(CurrentTabEnum t) {
    comm->setCurrentTab(t);
    QApplication::processEvents();
  }
  QStringList toastTexts() const {
    QStringList texts;
    for (const auto& t : toasts) texts << t.first;
    return texts;
  }
  QWidget* messageDialog() const {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == u"consoleMessage" && w->isVisible()) return w;
    return nullptr;
  }
  QString messageText() const {
    QWidget* dialog = messageDialog();
    return dialog ? dialog->findChild<QLabel*>(QStringLiteral("consoleMessageText"))->text() : QString();
  }

  QTemporaryDir dir;
  std::unique_ptr<Preferences> prefs;
  HoldingMessenger messenger;
  std::unique_ptr<CommSettingViewModel> comm;
  std::unique_ptr<LogSettingViewModel> log;
  std::unique_ptr<AndroidViewModel> android;
  RequestDataBase requests;
  ResponseDataBase responses;
  MainPageViewModel pageFlags;
  ReportStatusViewModel status;
  std::shared_ptr<POSLinkTransaction::TransactionDoCreditResponse> reply;
  std::vector<RunCall> calls;
  std::vector<std::pair<QString, std::chrono::milliseconds>> toasts;
  int polls = 0;
  bool failRun = false;
  std::unique_ptr<MainPage> page;
};

TEST_F(ConsolePage, ARefusedHandshakeMarksTheResponseAndTheNextRunOverwritesIt) {
  MainPage& p = open();
  tab(CurrentTabEnum::TAB_TRANSACTION);
  answerHandshake(false);
  QCoro::waitFor(p.startAction());
  const Table& marked = responses.transactionData();
  EXPECT_EQ(valueOf(marked, "responseCode"), "ERROR");
  EXPECT_EQ(valueOf(marked, "responseMessage"), kNoTargetMessage);
  EXPECT_TRUE(calls.empty()) << "nothing is sent";
  CommonHomeView* view = p.homeView(Command::TRANSACTION);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->selector()->currentIndex(), 1);
  EXPECT_TRUE(view->responsePane()->list()->showsError());
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back().first, QString::fromUtf8(kNoTargetMessage));
  EXPECT_EQ(toasts.back().second, ToastUtil::durationOf(ToastLength::LONG));
  EXPECT_EQ(status.stopped, std::optional<bool>(true));
  EXPECT_FALSE(p.isBusy());

  answerHandshake(true);
  QCoro::waitFor(p.startAction());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(valueOf(responses.transactionData(), "responseCode"), "000000");
  EXPECT_EQ(valueOf(responses.transactionData(), "responseMessage"), "OK");
  EXPECT_FALSE(view->responsePane()->list()->showsError());
  EXPECT_EQ(p.receipt().approvedAmount, QStringLiteral("1234"));
  EXPECT_TRUE(pageFlags.successfulTransaction);
  EXPECT_EQ(polls, 2);
}

TEST_F(ConsolePage, TheRunKeepsTheTabItWasStartedOn) {
  MainPage& p = open();
  tab(CurrentTabEnum::TAB_TRANSACTION);
  messenger.held.insert(channel("Set", "handshake"));
  auto run = p.startAction();
  ASSERT_EQ(messenger.pending.size(), 1u) << "the handshake waits";
  EXPECT_FALSE(p.actionLabels().contains(QStringLiteral("start"))) << "no second start while busy";
  EXPECT_TRUE(p.actionLabels().contains(QStringLiteral("spinner")));
  EXPECT_FALSE(p.actionLabels().contains(QStringLiteral("stop"))) << "no stop before the handshake";
  tab(CurrentTabEnum::TAB_BATCH);
  messenger.release();
  QCoro::waitFor(std::move(run));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].group, Command::TRANSACTION);
  EXPECT_EQ(calls[0].command, "DoCreditRequest");
  EXPECT_EQ(p.homeView(Command::TRANSACTION)->selector()->currentIndex(), 1);
}

TEST_F(ConsolePage, AFailedRunShowsTheErrorAndStopsThePoll) {
  MainPage& p = open();
  tab(CurrentTabEnum::TAB_TRANSACTION);
  failRun = true;
  QCoro::waitFor(p.startAction());
  EXPECT_EQ(status.stopped, std::optional<bool>(true));
  EXPECT_EQ(messageText(), QString::fromLatin1(kChannelErrorMessage));
  EXPECT_FALSE(p.isBusy());
  EXPECT_FALSE(p.isExecuting());
  EXPECT_TRUE(p.allowBack());
  EXPECT_TRUE(p.actionLabels().contains(QStringLiteral("start")));
  EXPECT_FALSE(pageFlags.successfulTransaction);
}

TEST_F(ConsolePage, ATimeoutOfZeroBlocksBothLinkActions) {
  MainPage& p = open();
  tab(CurrentTabEnum::TAB_COMM_SETTING);
  EXPECT_EQ(p.actionLabels(), (QStringList{"refresh", "done"}));
  comm->timeout = 0;
  messenger.sent.clear();
  QCoro::waitFor(p.commSettingAction(true));
  QCoro::waitFor(p.commSettingAction(false));
  comm->timeout = -5000;  // the field lets "-" through
  QCoro::waitFor(p.commSettingAction(true));
  QCoro::waitFor(p.commSettingAction(false));
  EXPECT_EQ(toastTexts(), (QStringList{"Timeout invalid", "Timeout invalid", "Timeout invalid", "Timeout invalid"}));
  EXPECT_FALSE(prefs->contains("TIMEOUT")) << "nothing saved";
  EXPECT_TRUE(messenger.sent.isEmpty()) << "nothing applied";

  comm->timeout = 5000;
  toasts.clear();
  QCoro::waitFor(p.commSettingAction(true));
  answerHandshake(false);
  QCoro::waitFor(p.commSettingAction(false));
  EXPECT_EQ(toastTexts(), (QStringList{"Detect the target device succeeded.", "Can not detect the target device."}));
  EXPECT_TRUE(prefs->contains("TIMEOUT"));
  EXPECT_FALSE(p.isBusy());
}

TEST_F(ConsolePage, SendCmdIsOfferedByNeitherBarNorDrawer) {
  MainPage& p = open();
  const QStringList bar = p.bottomBarLabels();
  EXPECT_EQ(bar.size(), 10);
  EXPECT_FALSE(bar.contains(QStringLiteral("Send Cmd")));
  for (QPushButton* item : p.findChildren<QPushButton*>(QStringLiteral("bottomItem"))) {
    const auto* image = item->findChild<QLabel*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().size(), QSize(20, 20)) << item->property("label").toString().toStdString();
  }
  p.resize(600, 1000);
  QApplication::processEvents();
  ASSERT_TRUE(p.portrait());
  EXPECT_TRUE(p.bottomBarLabels().isEmpty());
  p.openDrawer();
  EXPECT_EQ(p.drawerLabels(), (QStringList{"Comm Setting", "Transaction", "Batch", "Manage", "Form", "Device",
                                           "Payload", "PED", "Report", "Log Setting"}));
  p.closeDrawer();
  p.resize(1000, 600);
  QApplication::processEvents();
  EXPECT_EQ(p.bottomBarLabels(), bar) << "still ten after another landscape layout";
}

TEST_F(ConsolePage, DrawerChoiceSwitchesTheTabAndClosesIt) {
  MainPage& p = open(QSize(600, 1000));
  p.openDrawer();
  ASSERT_NE(p.drawer(), nullptr);
  pageFlags.changeStatus(false);
  for (QPushButton* entry : p.drawer()->findChildren<QPushButton*>(QStringLiteral("drawerEntry")))
    if (entry->property("label").toString() == u"Report") entry->click();
  QApplication::processEvents();
  EXPECT_EQ(comm->currentTab(), CurrentTabEnum::TAB_REPORT);
  EXPECT_TRUE(pageFlags.status) << "another tab starts on its request side";
  EXPECT_EQ(p.drawer(), nullptr);
  EXPECT_EQ(p.title(), QStringLiteral("Report"));
}

TEST_F(ConsolePage, HiddenTitleTargetsActOnEverySecondOrSeventhTap) {
  MainPage& p = open(QSize(1000, 400));
  tab(CurrentTabEnum::TAB_TRANSACTION);
  BaseRequestWidget* list = p.homeView(Command::TRANSACTION)->requestPane()->list();
  p.tapHidden(QStringLiteral("scroll-l-u"));
  EXPECT_EQ(list->scrollAnimation()->state(), QAbstractAnimation::Stopped) << "the first tap does nothing";
  p.tapHidden(QStringLiteral("scroll-l-u"));
  EXPECT_EQ(list->scrollAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(p.leftScrollTaps(), 0);

  const EntryPtr before = requests.transactionData().front();
  for (int i = 0; i < 6; ++i) p.tapHidden(QStringLiteral("cl-rq-rs"));
  EXPECT_EQ(requests.transactionData().front(), before);
  EXPECT_EQ(p.resetTaps(), 7);
  p.tapHidden(QStringLiteral("cl-rq-rs"));
  EXPECT_NE(requests.transactionData().front(), before) << "the seventh tap resets the request";
  EXPECT_EQ(p.resetTaps(), 1);
}

TEST_F(ConsolePage, PortraitReceiptControlFollowsTheResponseSide) {
  MainPage& p = open(QSize(600, 1000));
  tab(CurrentTabEnum::TAB_TRANSACTION);
  EXPECT_FALSE(p.actionLabels().contains(QStringLiteral("receipt")));
  QCoro::waitFor(p.startAction());
  CommonHomeView* view = p.homeView(Command::TRANSACTION);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->selector()->currentIndex(), 1);
  EXPECT_TRUE(p.actionLabels().contains(QStringLiteral("receipt")));
  view->selector()->setCurrentIndex(0);
  QApplication::processEvents();
  EXPECT_FALSE(p.actionLabels().contains(QStringLiteral("receipt")));
}

TEST_F(ConsolePage, LogSettingDoneStoresAppliesAndSaysSo) {
  MainPage& p = open();
  tab(CurrentTabEnum::TAB_LOG_SETTING);
  EXPECT_EQ(p.actionLabels(), (QStringList{"done"}));
  log->days = 12;
  QCoro::waitFor(p.logSettingDone());
  EXPECT_EQ(prefs->getInt("LOG_DAYS"), std::optional<int>(12));
  EXPECT_EQ(toastTexts().back(), QStringLiteral("Saved"));
  messenger.replies.remove(channel("LogSet", "setLogSetting"));
  QCoro::waitFor(p.logSettingDone());
  EXPECT_EQ(toastTexts().back(), QString::fromLatin1(kChannelErrorMessage)) << "a failure is not reported as saved";
}

TEST_F(ConsolePage, BackInLandscapeTheRunReachesTheShownPanes) {
  MainPage& p = open();
  tab(CurrentTabEnum::TAB_TRANSACTION);
  p.resize(600, 1000);
  QApplication::processEvents();
  ASSERT_TRUE(p.portrait());
  for (int i = 0; i < 7; ++i) p.tapHidden(QStringLiteral("cl-rq-rs"));  // a fresh request table, in portrait
  p.resize(1000, 600);
  QApplication::processEvents();
  ASSERT_FALSE(p.portrait());
  CommonHomeView* view = p.homeView(Command::TRANSACTION);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view, p.shownPage());
  ASSERT_TRUE(view->requestPane()->model()->dataSource());
  EXPECT_EQ(view->requestPane()->model()->dataSource()->front(), requests.transactionData().front())
      << "the request pane shows the table a run sends";
  QCoro::waitFor(p.startAction());
  EXPECT_EQ(view->selector()->currentIndex(), 1) << "the reply is shown";
  EXPECT_EQ(responses.viewModel(Command::TRANSACTION), view->responsePane()->model())
      << "the response store refreshes the pane shown";
}

}  // namespace
}  // namespace kestrio::poslink
