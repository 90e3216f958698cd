#pragma once
// The terminal test console: eleven tabs (link, the eight command groups, log
// settings, raw command) switched by a drawer in portrait or a bottom bar in
// landscape, the app bar with the current tab's actions and the hidden tap targets
// that scroll the panes, and the run of a command with its status poll.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/poslink2/channels/channel_result.h"
#include "app/poslink2/console/receipt.h"
#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace kestrio::poslink {

class AndroidViewModel;
class CommSettingViewModel;
class CommonHomeView;
class LogSettingViewModel;
class MainPageViewModel;
class ReportStatusViewModel;
class RequestDataBase;
class ResponseDataBase;
enum class CurrentTabEnum;

inline constexpr int kTabCount = 11;

// Per tab, by index: bottom-bar and drawer labels, the app-bar title when it is not
// a console text, and the icon's name.
QString homeItemLabel(CurrentTabEnum tab);
QString homeItemTitle(CurrentTabEnum tab, const QObject* context);
// ":/poslink2/images/<Name>.png".
QString homeItemIcon(CurrentTabEnum tab);
// The group of a command tab, or none.
std::optional<Command> commandOfTab(CurrentTabEnum tab);

// What a refused handshake writes into the group's response table.
inline constexpr const char* kNoTargetMessage =
    "Can\u2019t detect the target device. Please set Comm Setting, then click refresh button.";
void _getErrorList(Table& table);

// The shared objects of the console's host; none is owned by the page.
struct ConsoleObjects {
  RequestDataBase* requests = nullptr;
  ResponseDataBase* responses = nullptr;
  CommSettingViewModel* commSettings = nullptr;
  LogSettingViewModel* logSettings = nullptr;
  MainPageViewModel* mainPage = nullptr;
  ReportStatusViewModel* reportStatus = nullptr;
  AndroidViewModel* android = nullptr;
};

// How the page runs a group's command (filling the response store's table; a
// Transaction run gives its reply) and starts the terminal-status poll.
struct ConsoleRuns {
  std::function<QCoro::Task<ChannelResult<codec::RecordPtr>>(Command, ResponseDataBase&, Table)> run;
  std::function<void(ReportStatusViewModel&)> startPolling;
};

class MainPage : public QWidget {
  Q_OBJECT
 public:
  struct HomeItem {
    CurrentTabEnum tab;
    QString label;
    QString icon;
  };

  MainPage(ConsoleObjects objects, ConsoleRuns runs, QWidget* parent = nullptr);
  ~MainPage() override;

  QCoro::Task<> startAction();
  QCoro::Task<> commSettingAction(bool refresh);
  QCoro::Task<> logSettingDone();
  QCoro::Task<> sendCommand();
  QCoro::Task<> stop();
  void showMsg(const QString& text);
  void _notifyScroll(int code);
  // A tap on a hidden title target, by its label.
  void tapHidden(const QString& label);
  void openDrawer();
  void closeDrawer();
  // The drawer's or the bottom bar's choice of a tab.
  void chooseTab(CurrentTabEnum tab, bool callGetLocalData = false);
  QWidget* openReceipt();

  bool isBusy() const { return isBusy_; }
  bool isExecuting() const { return isExecuting_; }
  bool allowBack() const { return allowBack_; }
  bool portrait() const { return portrait_; }
  const Receipt& receipt() const { return receipt_; }
  int leftScrollTaps() const { return leftScrollTaps_; }
  int rightScrollTaps() const { return rightScrollTaps_; }
  int resetTaps() const { return resetTaps_; }
  const std::vector<HomeItem>& homeItems() const { return homeItems_; }

  // The action controls shown now, by their labels ("start", "spinner", ...).
  QStringList actionLabels() const;
  // Whether the receipt control is offered now.
  bool _needShowPrint() const;
  QString title() const;
  // The view of a command tab as the page reaches it now, or null.
  CommonHomeView* homeView(Command command) const;
  // The body's page now shown.
  QWidget* shownPage() const;
  // The drawer while open, and its entries' labels.
  QWidget* drawer() const { return drawer_; }
  QStringList drawerLabels() const;
  QStringList bottomBarLabels() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void layoutPage();
  void redrawBar();
  void redrawBottomBar();
  void showBody();
  void setBusy(bool busy, bool executing, bool allowBack);
  void releaseFocus();
  QWidget* makeTabPage(CurrentTabEnum tab, QWidget* parent);
  void _clearReceipt();
  void _configureReceiptData(const codec::Record& reply);
  CurrentTabEnum currentTab() const;

  QPointer<RequestDataBase> requests_;
  QPointer<ResponseDataBase> responses_;
  QPointer<CommSettingViewModel> commSettings_;
  QPointer<LogSettingViewModel> logSettings_;
  QPointer<MainPageViewModel> mainPage_;
  QPointer<ReportStatusViewModel> reportStatus_;
  QPointer<AndroidViewModel> android_;
  ConsoleRuns runs_;

  bool isBusy_ = false;
  bool isExecuting_ = false;
  bool allowBack_ = true;
  Receipt receipt_;
  int leftScrollTaps_ = 0;
  int rightScrollTaps_ = 0;
  int resetTaps_ = 1;
  bool portrait_ = false;
  bool laidOut_ = false;

  // The page's own: they show this console's objects and go with it.
  std::vector<HomeItem> homeItems_;
  std::vector<QPointer<QWidget>> homePages_;
  std::array<QPointer<CommonHomeView>, kCommandCount> tabKeys_;

  QWidget* bar_;
  QHBoxLayout* barLine_;
  QStackedWidget* body_;
  QWidget* blocker_;
  QWidget* bottomBar_;
  QPointer<QWidget> portraitPage_;
  std::optional<CurrentTabEnum> portraitTab_;
  QPointer<QWidget> drawer_;
};

}  // namespace kestrio::poslink
