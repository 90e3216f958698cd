#pragma once
// The store's time clock: an employee identifies with a PIN or a card, picks a job
// group and clocks in, or clocks out of the open entry; the day's entries of the
// employee, the print-out of one of them and the staff pages it leads to.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/timecard/home/timecard_home_content.h"
#include "app/apps/timecard/my_report/my_report_reads.h"
#include "app/widgets/pinpad_dialog.h"
#include "kestrio/json.h"

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class Clock;
class IoPrinterTransport;
class SnackBarHost;
class StoreContext;
class Timer;
class TimerFactory;
class TimecardSession;
struct AppBarActions;

struct TimecardHomeDeps {
  StoreContext* store = nullptr;
  TimecardSession* session = nullptr;
  Clock* clock = nullptr;          // none: the system clock
  TimerFactory* timers = nullptr;  // none: Qt timers
  QString title = QStringLiteral("Time Card");
  std::shared_ptr<AppBarActions> actions;  // the language and theme toggles'
  // The store's access check for an app key: true when granted.
  std::function<QCoro::Task<bool>(QString key)> requestAccess;
  std::function<void(const QString& route)> go;
  // The host's page stack: a pushed page lies over this screen until it is popped.
  std::function<void(QWidget* page)> pushPage;
  std::function<void()> popPage;
  IoPrinterTransport* printerTransport = nullptr;  // none: the shared one
  // The server's report's reads of order summaries; none: over the store's backend client.
  MyFactsRead myFactsRead;
};

class TimecardHome : public QWidget {
  Q_OBJECT
 public:
  TimecardHome(QString storeId, TimecardHomeDeps deps, std::function<void()> onExit, QWidget* parent = nullptr);
  ~TimecardHome() override;

  const std::optional<QString>& userId() const { return _userId; }
  const std::optional<QString>& selectedGroupId() const { return _selectedGroupId; }
  const std::vector<timecard::TimecardGroup>& groups() const { return _groups; }
  bool busy() const { return _busy; }
  PinPadSheet* pad() const { return pad_; }
  AppBar* appBar() const { return bar_; }
  SnackBarHost* snacks() const { return snacks_; }
  bool stacked() const { return narrow_; }

  void selectGroup(const QString& id);
  void selectEntry(int index);
  void _promptPin();
  QCoro::Task<> _clockIn();
  QCoro::Task<> _clockOut();
  QCoro::Task<> printSelected();
  QCoro::Task<> openMyTip();
  QCoro::Task<> openMyReport();
  QCoro::Task<> openAllTimeCard();
  QCoro::Task<> openBatch();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QCoro::Task<bool> identify(QString credential, bool card);
  void closePad(bool identified);
  QCoro::Task<bool> _requireReauth(QString key);
  void tick();
  void rebuild();
  QWidget* groupsPanel();
  QWidget* entriesPanel();
  QWidget* entryTileWidget(const Json& entry, int index, bool selected);
  const Json* employeeRow() const;
  Json entries() const;
  QDateTime now() const;
  QString shownName() const;
  void snack(const QString& text);

  QString storeId_;
  TimecardHomeDeps deps_;
  std::function<void()> onExit_;

  // _TimecardHomeState
  std::optional<QString> _userId;
  std::optional<QString> _userName;
  std::vector<timecard::TimecardGroup> _groups;
  std::optional<QString> _selectedGroupId;
  std::optional<int> _selectedIndex;
  bool _promptOpen = false;
  bool _busy = false;
  QDateTime _now;
  std::unique_ptr<Timer> _clockTimer;

  bool started_ = false;
  bool narrow_ = true;
  QPointer<PinPadSheet> pad_;
  AppBar* bar_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* clock_ = nullptr;
  // The duration of each entry tile, redrawn every second.
  std::vector<std::pair<QPointer<QLabel>, Json>> durations_;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio
