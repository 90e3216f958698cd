#pragma once
// The sales statement of one business day or one calendar month, optionally of one sales
// channel: totals summed from the hourly rollup, the statement lines the screen and the
// print-out share, two pie charts (sales by kind, by source) and the month picker.
#include <qcoro/qcorotask.h>
#include <QColor>
#include <QDate>
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/apps/reports/views/report_panel_base.h"
#include "app/domain/reports/dashboard_rows.h"
#include "app/services/reports/report_reads.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {
struct ReportPrintContext;
namespace ui {
struct Palette;
}
}  // namespace kestrio

namespace kestrio::reports {

using RegisterActions = std::function<void(QObject* owner, std::function<void()> first, std::function<void()> second)>;

enum class StatementDateMode { daily, monthly };

// Sums keyed by a text, in the order the keys were first met.
template <typename T>
using StatementDimSums = std::vector<std::pair<QString, T>>;

// The statement's figures over all rows read.
struct StatementTotals {
  double gross = 0, paid = 0, subtotal = 0, tax = 0, gratuity = 0, fees = 0, discounts = 0, liquor = 0;
  double creditTip = 0, cashRefunds = 0, creditRefunds = 0, creditCd = 0;
  std::int64_t orders = 0, guests = 0, items = 0, modifiers = 0, voided = 0, refunded = 0, splits = 0;
  StatementDimSums<double> grossByKind;
  StatementDimSums<std::int64_t> ordersByKind;
  StatementDimSums<double> grossBySource;
  StatementDimSums<std::int64_t> ordersBySource;
  StatementDimSums<double> paymentMix;  // cash, credit, giftcard, house, online; empty in the empty totals

  double netReceived() const { return paid - (cashRefunds + creditRefunds); }
  static StatementTotals fromRollup(const Json& rows);
};

// The statement lines, headings included, as the detail card and the print-out show them.
std::vector<SummaryRow> statementRows(const StatementTotals& totals);

// The channel chips' values: none (all), "instore", "online", "thirdparty".
QString statementChannelLabel(const std::optional<QString>& channel);
// "yyyy-MM-dd" for a day, "MMMM yyyy" for a month.
QString statementDateText(QDate date, StatementDateMode mode);
// The rollup rows of the day, or of the whole month, of one store and channel.
ReportQuery statementQuery(const QString& storeId, QDate date, StatementDateMode mode,
                           const std::optional<QString>& channel);
QString buildPrintableStatement(const QString& dateText, const QString& channelText, const ReportPrintContext& context,
                                const std::vector<SummaryRow>& rows);

// One section of a pie and its legend entry.
struct StatementSlice {
  QString key;
  QString label;
  double value = 0;
  QColor color;
  std::int64_t orders = 0;
  QString share;  // "42.5%"
};
// The kind pie's sections; empty when the pie is not drawn ("No data available").
std::vector<StatementSlice> statementKindSlices(const StatementTotals& totals, const ui::Palette& palette);
// The source pie's sections; empty when it is not drawn ("No source data available").
std::vector<StatementSlice> statementSourceSlices(const StatementTotals& totals);
// A kind's legend label: the known kinds by name, others trimmed with a capital first letter.
QString statementKindLabel(const QString& key);

// A pie chart with its title and legend, or its empty text.
class StatementPieChart : public QWidget {
  Q_OBJECT
 public:
  StatementPieChart(const QString& title, const std::vector<StatementSlice>& slices, const QString& emptyText,
                    QWidget* parent = nullptr);
  const std::vector<StatementSlice>& slices() const { return slices_; }

 private:
  std::vector<StatementSlice> slices_;
};

// Twelve months of a year with arrows to other years; a tap gives that month's 1st.
class StatementMonthPicker : public QDialog {
  Q_OBJECT
 public:
  explicit StatementMonthPicker(QDate reportDate, QWidget* parent = nullptr);
  int shownYear() const { return year_; }
  void stepYear(int delta);
  // The highlighted month tile (1 to 12), 0 when the shown year is not the report's.
  int highlightedMonth() const;
  QPushButton* monthTile(int month) const { return tiles_[month - 1]; }
  std::optional<QDate> picked() const { return picked_; }

 private:
  void refresh();

  QDate reportDate_;
  int year_;
  QLabel* yearLabel_ = nullptr;
  std::vector<QPushButton*> tiles_;
  std::optional<QDate> picked_;
};

class StatementReport : public DatedReportView {
  Q_OBJECT
 public:
  static constexpr int kTwoColumns = 600;

  StatementReport(ReportContext context, QDateTime date, DateChange onDateChange, RegisterActions registerActions,
                  QWidget* parent = nullptr);

  void setReport(const QString& storeId, const QDateTime& date) override;
  QCoro::Task<> _load();
  void _printStatement();
  QCoro::Task<> _pickDate();
  void setMode(StatementDateMode mode);
  void setChannel(std::optional<QString> channel);

  const StatementTotals& totals() const { return totals_ ? *totals_ : empty_; }
  bool hasTotals() const { return totals_.has_value(); }
  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  StatementDateMode mode() const { return mode_; }
  const std::optional<QString>& channel() const { return channel_; }
  const QDateTime& date() const { return date_; }
  int loadingCleared() const { return loadingCleared_; }

 signals:
  void loaded();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();

  ReportContext context_;
  QDateTime date_;
  DateChange onDateChange_;
  RegisterActions registerActions_;
  QVBoxLayout* column_ = nullptr;
  QWidget* controls_ = nullptr;
  QWidget* scroll_ = nullptr;
  std::optional<StatementTotals> totals_;
  StatementTotals empty_;
  bool loading_ = false;
  QString error_;
  StatementDateMode mode_ = StatementDateMode::daily;
  std::optional<QString> channel_;
  bool started_ = false;
  bool wide_ = false;
  int generation_ = 0;
  int loadingCleared_ = 0;
};

}  // namespace kestrio::reports
