#pragma once
// The host's waitlist: today's figures, today's entries by status or a past day's, and
// the actions that move a waiting party on (page it, seat it, cancel it, mark it a
// no-show), with the host's own way of adding a party.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QColor>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/apps/waiting/models/waitlist_view.h"
#include "app/apps/waiting/waitlist_page_deps.h"
#include "kestrio/json.h"

class QColor;
class QVBoxLayout;

namespace kestrio {

class AppBar;
class WaitlistDialog;

class WaitlistManagePage : public QWidget {
  Q_OBJECT
 public:
  // back: the way to the store home.
  WaitlistManagePage(WaitlistPageDeps deps, std::function<void()> back, QWidget* parent = nullptr);

  const QString& filter() const { return _filter; }
  const std::optional<QDate>& historyDate() const { return _historyDate; }
  bool historyLoading() const { return _historyLoading; }
  AppBar* appBar() const { return bar_; }

  void setFilter(const QString& filter);
  QCoro::Task<> _pickHistoryDate();
  // Reads the chosen date's entries (again, after a failed read).
  QCoro::Task<> _loadHistory(QDate date);
  QCoro::Task<> _updateStatus(waitlist_view::WaitlistEntry entry, QString status);
  QCoro::Task<> _cancelEntry(waitlist_view::WaitlistEntry entry);
  QCoro::Task<> _pageCustomer(waitlist_view::WaitlistEntry entry);
  QCoro::Task<> _showAddCustomerDialog();

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* statsRow(const waitlist_view::TodayCounts& counts);
  QWidget* filterRow(const waitlist_view::TodayCounts& counts);
  QWidget* entryList();
  QWidget* entryCard(const waitlist_view::WaitlistEntry& entry, int badge);
  void addButtonForWidth();
  void message(const QString& text, std::optional<QColor> colour, int ms);
  QDateTime now() const;

  WaitlistPageDeps deps_;
  std::function<void()> back_;

  QString _filter = QStringLiteral("WAITING");
  std::optional<QDate> _historyDate;
  std::vector<Json> _historyEntries;
  bool _historyLoading = false;
  bool _historyFailed = false;  // the date's read failed: the list says so and offers Retry
  // Entries whose status change is on its way: a second tap would be refused and said as a failure.
  QSet<QString> updating_;

  bool narrow_ = false;
  AppBar* bar_ = nullptr;
  QWidget* addButton_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  // The theme the page was last drawn in: a new one draws it again.
  QColor builtPrimary_;
  QColor builtSurface_;
  bool redrawQueued_ = false;
};

}  // namespace kestrio
