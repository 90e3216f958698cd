#pragma once
// The store's reports: the twelve report keys in a side list (or a drop-down when
// narrow), the selected report beside it, the PIN pad per report when the workflow asks
// for it, one business date shared by the date-bound reports, and the app-bar actions
// the selected report registers.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/apps/reports/views/report_context.h"
#include "kestrio/json.h"

class QComboBox;
class QHBoxLayout;
class QListWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {
class AppBar;
class StoreContext;
class OneTimeCodeClient;
class IoPrinterTransport;
class SnackBarHost;
struct AppBarActions;
}  // namespace kestrio

namespace kestrio::reports {

// The five pairs of actions a report may hold on the page's app bar.
enum class ReportActionPair { none = -1, dashboard, tipTransactions, batch, qrTips, statement };
// A report's two actions (refresh then print; for the batch, history then print).
using RegisterActions = std::function<void(QObject* owner, std::function<void()> first, std::function<void()> second)>;

// What a report view is built from.
struct ReportViewArgs {
  ReportContext context;
  QDateTime date;
  DateChange onDateChange;
  RegisterActions registerActions;  // empty for a report without actions
  QString label;
};

struct ReportKeyEntry {
  const char* key;
  QWidget* (*build)(const ReportViewArgs& args);
  bool dated;  // hands over the business date and takes a date-change callback
  ReportActionPair pair;
};

// The reports in menu order.
extern const std::array<ReportKeyEntry, 12> kReportKeys;

// Authorisation is asked for exactly when the workflow data's auth_report is true.
bool reportAuthRequired(const Json& workflowDocument);

struct ReportsPageDeps {
  StoreContext* store = nullptr;
  ReportReader* reader = nullptr;
  std::shared_ptr<AppBarActions> actions;       // the language and theme toggles'
  std::function<QString(const QString&)> label;  // a key's tile label; none: the key
  OneTimeCodeClient* otp = nullptr;
  std::function<QDateTime()> now;  // none: the system clock
  IoPrinterTransport* printerTransport = nullptr;  // none: the shared one
  // The PIN pad for a report key: an employee id (or the one-time-code marker), none when
  // dismissed. None: the store's access pad.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* host, QString key)> pinPad;
};

class ReportsPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWide = 600;
  static constexpr int kSideListWidth = 260;

  ReportsPage(QString storeId, ReportsPageDeps deps, std::function<void()> onExit, QWidget* parent = nullptr);
  ~ReportsPage() override;

  QCoro::Task<> _selectTab(int index);
  bool _isCurrentServerAuthedFor(const QString& key) const;
  QDateTime _getBizDate() const;

  int selectedIndex() const { return _selectedIndex; }
  bool authorized() const { return _authorized; }
  bool promptPending() const { return _promptPending; }
  const std::optional<QDateTime>& dateOverride() const { return _dateOverride; }
  AppBar* appBar() const { return bar_; }
  QWidget* detail() const { return detail_; }
  bool sideListShown() const { return wideLayout_; }
  SnackBarHost* snacks() const { return snacks_; }
  // The report action buttons of the bar, in bar order.
  std::vector<QToolButton*> actionButtons() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct ActionSlots {
    QPointer<QObject> owner;
    std::function<void()> first;
    std::function<void()> second;
  };

  void rebuild();
  void rebuildBar(bool authorisedView);
  void rebuildBody(bool authorisedView);
  void showDetail();
  void dropDetail();
  void registerActions(ReportActionPair pair, QObject* owner, std::function<void()> first,
                       std::function<void()> second);
  QString labelOf(const QString& key) const;
  QDateTime now() const;
  QToolButton* actionButton(const QString& glyph, const QString& tooltip, ReportActionPair pair, bool first);

  QString storeId_;
  ReportsPageDeps deps_;
  std::function<void()> onExit_;

  // _ReportsPageState
  int _selectedIndex = 0;
  bool _authorized = false;
  bool _promptPending = false;
  std::optional<QDateTime> _dateOverride;
  std::array<ActionSlots, 5> _actionSlots;

  AppBar* bar_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* detailHost_ = nullptr;
  QVBoxLayout* detailLayout_ = nullptr;
  QWidget* detail_ = nullptr;
  int detailIndex_ = -1;
  bool wideLayout_ = true;
  bool builtAuthorised_ = false;
  bool built_ = false;
  std::vector<QToolButton*> actionButtons_;
};

}  // namespace kestrio::reports
