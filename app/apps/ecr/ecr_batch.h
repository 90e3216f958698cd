#pragma once
// The register's batch close: on the PAX terminals of the chosen stations one after
// the other, or on the station's CodePay terminal; a running log, one batch_results
// row per terminal and run, and the log printed on the station's receipt printer.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_models.h"
#include "kestrio/json.h"

namespace kestrio {

class BinaryMessenger;
class IoPrinterTransport;
class StoreContext;
struct ReportPrintContext;

struct EcrBatchDeps {
  const StoreContext* store = nullptr;
  // The terminal channels of the PAX runs; none: no station can be reached.
  BinaryMessenger* messenger = nullptr;
  // Writes one row of batch_results; answers the error text when it was not written.
  std::function<QCoro::Task<std::optional<std::string>>(Json row)> insertRow;
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  std::function<std::optional<PaymentProvider>()> provider;
  std::function<void(const QString& text, int ms)> snack;
  IoPrinterTransport* printerTransport = nullptr;  // the shared one when null
  // What the close would leave unsettled (lost sales, adjusts and voids, payments kept in
  // the box), listed before a close; none: nothing is listed.
  std::function<std::vector<QString>()> unsettled;
  // Asks staff whether to close with those items: true closes. None: the close goes on.
  std::function<QCoro::Task<bool>(std::vector<QString> items)> confirmUnsettled;
  // After a terminal's batch closed: the station keeps what it knew of the batch, and its
  // orders' card payments are marked for every station.
  std::function<QCoro::Task<>()> closed;
};

// The named values of one saved result; absent ones are stored as null.
struct BatchResultValues {
  std::optional<std::string> responseCode, responseMessage, hostCode, hostMessage, batchNumber, creditAmount,
      debitAmount, errorMessage;
};

class EcrBatch : public QObject {
  Q_OBJECT
 public:
  explicit EcrBatch(EcrBatchDeps deps, QObject* parent = nullptr);

  const std::set<std::string>& selectedStations() const { return selected_; }
  const QString& log() const { return log_; }
  bool isBatching() const { return isBatching_; }
  const std::optional<std::string>& currentStation() const { return currentStation_; }

  // The "users" document's stations and the "pax" document's per-station settings.
  std::vector<std::string> stationIds() const;
  Json stationSettings() const;
  static std::string stationIp(const Json& settings, const std::string& station);

  void _toggleBatchStation(const std::string& station);
  void _selectAllBatchStations();
  void _deselectAllBatchStations();

  QCoro::Task<> _startBatch();
  QCoro::Task<> _startCodePayBatch();
  QCoro::Task<> _startCodePayWlanBatch();
  void _appendBatchLog(const QString& line);
  QCoro::Task<> _saveBatchResult(QDateTime bizDate, std::string commType, std::string ip, std::string port,
                                 std::string stationId, std::string storeId, bool success, BatchResultValues values);
  QDateTime _getBizDate() const;
  void _printBatchLog();
  static QString _buildPrintableBatchLog(const QString& log, const ReportPrintContext& context);

  // "00..." and "100023" (no transactions) close the batch.
  static bool isBatchSuccess(const std::string& code);
  // The row that _saveBatchResult writes.
  static Json batchRow(const QDateTime& bizDate, const std::string& commType, const std::string& ip,
                       const std::string& port, const std::string& stationId, const std::string& storeId,
                       bool success, const BatchResultValues& values);

 signals:
  void changed();
  // A line went to the log: the view scrolls to its end.
  void logAppended();

 private:
  QCoro::Task<> codePayRun(bool wlan);
  // Lists what is unsettled and asks: false when staff keep the batch open.
  QCoro::Task<bool> unsettledAsked();
  QString now() const;

  EcrBatchDeps deps_;
  std::set<std::string> selected_;
  QString log_;
  bool isBatching_ = false;
  std::optional<std::string> currentStation_;
};

}  // namespace kestrio
