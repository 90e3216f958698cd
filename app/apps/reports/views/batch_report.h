#pragma once
// The batch close of the stations' PAX terminals as a report: the station table, the
// running log, the log's print-out, and the history of saved results by date. The run
// itself is the register's EcrBatch; this is its screen.
#include <qcoro/qcorotask.h>
#include <QAbstractTableModel>
#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_batch.h"
#include "kestrio/json.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace kestrio {
class BinaryMessenger;
class IoPrinterTransport;
class OrderSession;
class PaymentRecorder;
class StoreContext;
class StoreProviders;
class StoreTaskOwner;
struct ReportPrintContext;
}  // namespace kestrio

namespace kestrio::reports {

// The saved results of one date: the rows, or the error text.
struct BatchResultsAnswer {
  Json rows = Json::array();
  std::optional<std::string> error;
};
using BatchResultsLoader = std::function<QCoro::Task<BatchResultsAnswer>(std::string storeId, std::string ymd)>;

struct BatchReportDeps {
  StoreContext* store = nullptr;
  BinaryMessenger* messenger = nullptr;  // none: no terminal can be reached
  std::function<QCoro::Task<std::optional<std::string>>(Json row)> insertRow;
  BatchResultsLoader loadResults;
  // The run belongs to the open store, so closing the report does not cut a station's
  // close short; none: the run is detached.
  StoreTaskOwner* tasks = nullptr;
  std::function<void(const QString& text, int ms)> snack;
  IoPrinterTransport* printerTransport = nullptr;
  std::function<QDateTime()> clock;  // none: the system clock
  // What a close would leave unsettled, asked about first; none: nothing is listed.
  OrderSession* orders = nullptr;
  PaymentRecorder* recorder = nullptr;

  // Called once before the run is first needed, when the report is in its window: a
  // host that cannot reach the store's objects at construction fills them in here.
  std::function<void(QWidget* report, BatchReportDeps& deps)> complete;

  // What the open store provides: its context, terminal link and backend.
  static BatchReportDeps fromStore(StoreProviders& providers, StoreTaskOwner* tasks);
};

// The station table: a check column, Station, IP Address, Port and Status.
class BatchStationModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  struct Row {
    std::string id, ip, port;
  };
  explicit BatchStationModel(QObject* parent = nullptr);
  void setBatch(const EcrBatch* batch);
  // Reads the station list and settings again.
  void reload();
  const std::vector<Row>& rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setTints(QColor primaryContainer, QColor stripe, QColor muted, QColor error, QColor primary);

 private:
  const EcrBatch* batch_ = nullptr;
  std::vector<Row> rows_;
  QColor container_, stripe_, muted_, error_, primary_;
};

class BatchReport : public QWidget {
  Q_OBJECT
 public:
  using Registration = std::function<void(QObject* owner, std::function<void()> history, std::function<void()> print)>;
  BatchReport(QString storeId, BatchReportDeps deps, Registration registration, QWidget* parent = nullptr);
  ~BatchReport() override;

  EcrBatch& batch() { return ensureBatch(); }
  BatchStationModel* stationModel() const { return model_; }
  QTableView* stationTable() const { return table_; }
  QPlainTextEdit* logPane() const { return log_; }
  QPushButton* startButton() const { return start_; }

  void _selectAllWithIp();
  void _selectAll();
  void _deselectAll();
  void _toggleStation(const std::string& station);
  void _startBatch();
  void _printBatchLog();
  // Opens the history (modal); the dialog is returned for tests, deleted on close.
  class _BatchHistoryDialog* _showBatchHistory();
  static QString _buildPrintableBatchLog(const QString& body, const ReportPrintContext& context);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  EcrBatch& ensureBatch();
  void redraw();
  void scrollLogToEnd();

  QString storeId_;
  BatchReportDeps deps_;
  EcrBatch* batch_ = nullptr;
  BatchStationModel* model_;
  QTableView* table_;
  QPlainTextEdit* log_;
  QPushButton* start_;
  QPushButton* selectAll_;
  QPushButton* deselectAll_;
};

// The saved results of one date, the details of the picked one, and its print-out.
class _BatchHistoryDialog : public QDialog {
  Q_OBJECT
 public:
  _BatchHistoryDialog(QString storeId, BatchReportDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> _loadResults();
  QCoro::Task<> _pickDate();
  // A picked date: it becomes the dialog's and the results load again.
  QCoro::Task<> setDate(QDate date);
  void select(int index);
  QCoro::Task<> _printSelectedResult();

  const Json& results() const { return results_; }
  const QDateTime& date() const { return date_; }
  std::optional<int> selected() const { return selected_; }
  bool loading() const { return loading_; }
  QPushButton* dateButton() const { return dateButton_; }
  QWidget* detailsPanel() const { return details_; }

  // The time of day of created_at, as written (no conversion to local time).
  static QString timeOfDay(const Json& createdAt);
  // The print-out body of one result (each line ends in a line break).
  static QString resultText(const Json& row, const QDate& date);
  // The Message column: the response message, else the error message.
  static QString messageOf(const Json& row);
  // The details' label and value lines below the status, in order; "—" separates groups.
  static std::vector<std::pair<QString, QString>> detailLines(const Json& row);

 signals:
  void loaded();

 private:
  void rebuild();

  QString storeId_;
  BatchReportDeps deps_;
  Json results_ = Json::array();
  std::optional<QString> loadError_;  // the last load failed: its rows are not this date's
  QDateTime date_;
  std::optional<int> selected_;
  bool loading_ = false;
  int generation_ = 0;
  QPushButton* dateButton_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* details_ = nullptr;
};

}  // namespace kestrio::reports
