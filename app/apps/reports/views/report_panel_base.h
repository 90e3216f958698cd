#pragma once
// The panels the reports share: the date chip over a report body, the boxed list of
// label and value lines, the summary cards, the stand-in of a report not built yet, and
// the base of a report that loads one business day.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/apps/reports/views/report_context.h"
#include "app/domain/reports/dashboard_rows.h"
#include "kestrio/json.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio::reports {


// The chip's text: "Tuesday, Mar 10 2026 • 03:00:00".
QString reportChipText(const QDateTime& date);

class ReportPanelBase : public QWidget {
  Q_OBJECT
 public:
  // The panel takes the body; the chip offers today ± 365 days and hands a picked day,
  // at midnight, to onDateChange.
  ReportPanelBase(QDateTime date, DateChange onDateChange, std::function<QDateTime()> now, QWidget* parent = nullptr);
  void setDate(const QDateTime& date);
  void setBody(QWidget* body);
  QPushButton* chip() const { return chip_; }
  QWidget* body() const { return body_; }
  QCoro::Task<> pickDate();

 private:
  QDateTime date_;
  DateChange onDateChange_;
  std::function<QDateTime()> now_;
  QPushButton* chip_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
};

class SummaryList : public QWidget {
  Q_OBJECT
 public:
  explicit SummaryList(const std::vector<SummaryRow>& rows, QWidget* parent = nullptr);
};

class ReportPlaceholder : public QWidget {
  Q_OBJECT
 public:
  explicit ReportPlaceholder(const QString& label, QWidget* parent = nullptr);
  static QString text(const QString& label);
};

// An icon in a tinted square, a small title and a large value, tinted with `color`.
QWidget* reportSummaryCard(const QString& title, const QString& value, const QString& icon, const QColor& color,
                           QWidget* parent = nullptr);
// Cards side by side with equal widths, 12 apart.
QWidget* reportCardRow(const std::vector<QWidget*>& cards, QWidget* parent = nullptr);

// A report the host hands its business date and store, again whenever they change.
class DatedReportView : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  // Another calendar day or store reloads; another time of day does not.
  virtual void setReport(const QString& storeId, const QDateTime& date) = 0;
};

// A titled, bordered list of rows with a print button; header rows are tinted bands and
// every other plain row is shaded.
class SummaryListCard : public QWidget {
  Q_OBJECT
 public:
  SummaryListCard(const QString& title, const std::vector<SummaryRow>& rows, std::function<void()> onPrint,
                  QWidget* parent = nullptr);
  QPushButton* printButton() const { return print_; }

 private:
  QPushButton* print_;
};

// A report of one business day of one store, read through the context's reader: it
// loads when first shown and when handed another day or store, and shows loading,
// "Error: <error>" with Retry, "No data available" or the body its rows build.
class DayReportView : public DatedReportView {
  Q_OBJECT
 public:
  DayReportView(ReportContext context, QString relation, QDateTime date, DateChange onDateChange,
                QWidget* parent = nullptr);

  void setReport(const QString& storeId, const QDateTime& date) override;
  QCoro::Task<> load();

  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  ReportPanelBase* panel() const { return panel_; }
  const QDateTime& date() const { return date_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;
  // The body of the rows; null when they hold nothing to show.
  virtual QWidget* buildBody(const Json& rows) = 0;
  const ReportContext& context() const { return context_; }

 private:
  void showState(QWidget* body);

  ReportContext context_;
  QString relation_;
  QDateTime date_;
  ReportPanelBase* panel_;
  bool started_ = false;
  bool loading_ = false;
  int generation_ = 0;
  QString error_;
};

}  // namespace kestrio::reports
