#pragma once
// The server's own checkout report: the sums of the server's orders of the business
// day, the totals that settle the shift and the tip-outs, a keypad for the cashier tip
// saved to the server's time card, and Print behind the workflow's clock-out rules.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/apps/timecard/my_report/my_report_content.h"
#include "app/apps/timecard/my_report/my_report_reads.h"
#include "app/l10n/app_localizations.h"

class QToolButton;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class CashierTipSaver;
class Clock;
class IoPrinterTransport;
class SnackBarHost;
class StoreContext;
class StoreTaskOwner;
class TimecardSession;
class Timer;
class TimerFactory;
struct AppBarActions;

// A message box of the Print rules: its buttons as (answer, label), the last one filled.
struct MyReportDialog {
  QString title;
  QString text;
  std::vector<std::pair<QString, QString>> buttons;
};
// The chosen answer; empty when dismissed.
using MyReportAsk = std::function<QCoro::Task<QString>(QWidget* over, MyReportDialog dialog)>;

struct MyReportPageDeps {
  StoreContext* store = nullptr;
  TimecardSession* session = nullptr;
  StoreTaskOwner* tasks = nullptr;  // none: the saves run detached
  MyFactsRead readFacts;
  Clock* clock = nullptr;          // none: the system clock
  TimerFactory* timers = nullptr;  // none: Qt timers
  std::shared_ptr<AppBarActions> actions;
  std::optional<l10n::AppLocalizations> l10n;  // the order list's kind labels
  std::function<void()> back;
  std::function<void(QWidget* page)> pushPage;
  std::function<void(const QString& route)> go;
  IoPrinterTransport* printerTransport = nullptr;  // none: the shared one
  MyReportAsk ask;                                 // none: real dialogs
};

class MyReportPage : public QWidget {
  Q_OBJECT
 public:
  MyReportPage(QString storeId, QString serverId, QString serverName, MyReportPageDeps deps,
               QWidget* parent = nullptr);
  ~MyReportPage() override;

  QCoro::Task<> _fetchData();
  QCoro::Task<> _printMyReport();
  void _openOrdersList(MyOrdersListFilter filter);

  // The keypad's operations on the cashier-tip field.
  void appendDigit(const QString& key);
  void backspace();
  void clear();
  void _setCents(std::int64_t cents);

  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  const QString& cashierTipField() const { return tipField_; }
  bool tipActive() const { return tipActive_; }
  const my_report::MyReportSummary& summary() const { return summary_; }
  std::vector<my_report::_SummaryTableRow> rows() const;
  bool stacked() const { return narrow_; }
  AppBar* appBar() const { return bar_; }
  SnackBarHost* snacks() const { return snacks_; }
  CashierTipSaver& saver() const { return *saver_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  // Writes the tip into the shown table and field; false when they are not shown.
  bool showTip();
  QWidget* tableWidget();
  QWidget* _buildPinpad();
  QDateTime now() const;
  QDate businessDate() const;
  QCoro::Task<QString> ask(MyReportDialog dialog);
  QCoro::Task<> printOut();
  void snack(const QString& text);

  QString storeId_;
  QString serverId_;
  QString serverName_;
  MyReportPageDeps deps_;
  bool loading_ = true;
  QString error_;
  my_report::MyReportSummary summary_;
  QString tipField_ = QStringLiteral("0.00");
  bool tipActive_ = false;
  std::shared_ptr<CashierTipSaver> saver_;
  std::unique_ptr<Timer> leaveTimer_;
  bool narrow_ = true;
  AppBar* bar_ = nullptr;
  QToolButton* print_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
};

}  // namespace kestrio
