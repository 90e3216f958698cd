/*
 * Closes card batches in three coroutine runs and keeps the log and one result row per terminal.
 * _startBatch walks the selected stations in turn, sets up the link, shakes hands and sends the
 * close; the two CodePay starts share codePayRun, which makes one request. These runs first pass
 * unsettledAsked, which can end them before anything is sent. The view may be destroyed at any
 * co_await, so the runs hold a QPointer to it plus copies of what they still need, and finish the
 * row without it. _printBatchLog prints a copy of the finished or current log.
 */
#include "app/apps/ecr/ecr_batch.h"

#include <QPointer>
#include <QStringList>

#include "app/apps/ecr/codepay_service.h"
#include "app/apps/ecr/codepay_wlan_service.h"
#include "app/poslink2/channels/poslink_batch_api.h"
#include "app/poslink2/channels/poslink_set_api.h"
#include "app/router/detached_task.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/services/reports/report_print.h"
#include "app/services/reports/report_print_context.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_values.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/utils/biz_date.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kEcrBatchTag = QStringLiteral("ECR Batch");
using settings::textOf;

// A non-object, a missing key and a value without text all come back as empty text, so callers
// test for empty and need no separate null case.
std::string ecrBatchTextAt(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  return it == map.end() ? std::string() : textOf(*it).value_or(std::string());
}

Json orNull(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
std::optional<std::string> nonEmpty(const std::string& v) {
  return v.empty() ? std::nullopt : std::optional<std::string>(v);
}

// An amount that is missing or does not parse counts as 0 cents, which the log leaves out and
// storedAmount turns into an absent value.
std::int64_t wholeCents(const std::optional<std::string>& text) {
  if (!text) return 0;
  return parseCents(*text).value_or(0);
}

QString dollars(std::int64_t cents) { return QString::fromStdString(centsToMoneyText(cents)); }
// Zero and negative totals are stored as absent, so they become null in the row: 0 cents gives
// null, 250 cents gives its money text.
std::optional<std::string> storedAmount(std::int64_t cents) {
  if (cents <= 0) return std::nullopt;
  return centsToMoneyText(cents);
}

// Local time in ISO-8601 without a zone, with milliseconds and, when there are any,
// microseconds; the clock gives milliseconds, so these are never written.
QString isoStamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QString errorText(const poslink::PlatformError& e) {
  return QString::fromStdString(e.message ? e.code + ": " + *e.message : e.code);
}

// These defaults stand in for settings a station lacks. The address has none: an empty ip is what
// makes _startBatch skip the station.
struct StationLink {
  std::string type = "TCP";
  std::string ip;
  std::string port = "10009";
  std::int64_t timeout = 60000;
};

// Empty text leaves the default in place, and the timeout counts only as a JSON integer: the text
// "30000" keeps 60000. The type is upper-cased because applyLink compares it exactly, so "https"
// is still matched there.
StationLink linkOf(const Json& settings) {
  StationLink l;
  if (!settings.is_object()) return l;
  if (settings.contains("comm_type")) {
    const std::string t = ecrBatchTextAt(settings, "comm_type");
    if (!t.empty()) l.type = settings::upper(t);
  }
  l.ip = ecrBatchTextAt(settings, "ip");
  if (settings.contains("port") && !ecrBatchTextAt(settings, "port").empty()) l.port = ecrBatchTextAt(settings, "port");
  if (auto it = settings.find("timeout"); it != settings.end() && it->is_number_integer())
    l.timeout = it->get<std::int64_t>();
  return l;
}

// Any type not named here, even an unknown one, takes the TCP setting, while the log and the saved
// row keep the type as configured.
QCoro::Task<poslink::ChannelResult<poslink::NoResult>> applyLink(poslink::POSLinkSetApi& set, const StationLink& l) {
  if (l.type == "HTTP") co_return co_await set.setHttpSetting(poslink::HttpSetting(l.timeout, l.ip, l.port));
  if (l.type == "HTTPS") co_return co_await set.setHttpsSetting(poslink::HttpsSetting(l.timeout, l.ip, l.port));
  if (l.type == "SSL") co_return co_await set.setSslSetting(poslink::SslSetting(l.timeout, l.ip, l.port));
  // AIDL, USB, UART and BT stations are reached over the TCP link.
  co_return co_await set.setTCPSetting(poslink::TCPSetting(l.timeout, l.ip, l.port));
}

}  // namespace

EcrBatch::EcrBatch(EcrBatchDeps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

QString EcrBatch::now() const { return deps_.clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

std::vector<std::string> EcrBatch::stationIds() const {
  if (!deps_.store) return {};
  return deps_.store->documents().users().station_ids();
}

Json EcrBatch::stationSettings() const {
  if (!deps_.store) return Json::object();
  return deps_.store->documents().pax().getAllStationSettings();
}

// The contains check has to come first: indexing a const Json with a missing key is undefined. A
// station without settings and one without an address look the same to the caller.
std::string EcrBatch::stationIp(const Json& settings, const std::string& station) {
  return settings.is_object() && settings.contains(station) ? ecrBatchTextAt(settings[station], "ip") : std::string();
}

// erase returns 0 when the station was not selected, and then it is inserted. No address is
// required here, unlike in _selectAllBatchStations; a run logs and saves such a station as
// skipped.
void EcrBatch::_toggleBatchStation(const std::string& station) {
  if (!selected_.erase(station)) selected_.insert(station);
  emit changed();
}

void EcrBatch::_selectAllBatchStations() {
  const Json settings = stationSettings();
  selected_.clear();
  for (const std::string& id : stationIds())
    if (!stationIp(settings, id).empty()) selected_.insert(id);
  emit changed();
}

void EcrBatch::_deselectAllBatchStations() {
  selected_.clear();
  emit changed();
}

// changed goes out before logAppended, so a directly connected view has taken in the new line by
// the time it is told to scroll.
void EcrBatch::_appendBatchLog(const QString& line) {
  log_ += line + QLatin1Char('\n');
  emit changed();
  emit logAppended();
}

// rfind with position 0 is a prefix test: "000000" passes, "100" does not. An empty code fails, so
// a reply without a response code counts as not closed.
bool EcrBatch::isBatchSuccess(const std::string& code) { return code.rfind("00", 0) == 0 || code == "100023"; }

QDateTime EcrBatch::_getBizDate() const {
  Json workflow = Json::object();
  if (deps_.store) {
    const Json& data = deps_.store->documents().workflow().curr({"data"});
    if (data.is_object()) workflow = data;
  }
  return startOfBizDay(workflow, deps_.clock());
}

// Both day fields come from the date passed in, with no business-day shift made here: 2026-03-01
// 03:00 gives "2026-03-01". The caller must therefore pass the business date, not the clock time.
Json EcrBatch::batchRow(const QDateTime& bizDate, const std::string& commType, const std::string& ip,
                        const std::string& port, const std::string& stationId, const std::string& storeId,
                        bool success, const BatchResultValues& v) {
  const std::string day = bizDate.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  Json data = Json::object();
  data["ip"] = ip;
  data["port"] = port;
  data["comm_type"] = commType;
  data["response_code"] = orNull(v.responseCode);
  data["response_message"] = orNull(v.responseMessage);
  data["host_code"] = orNull(v.hostCode);
  data["host_message"] = orNull(v.hostMessage);
  data["batch_number"] = orNull(v.batchNumber);
  data["credit_amount"] = orNull(v.creditAmount);
  data["debit_amount"] = orNull(v.debitAmount);
  data["success"] = success;
  data["error_message"] = orNull(v.errorMessage);
  Json row = Json::object();
  row["store_id"] = storeId;
  row["station_id"] = stationId;
  row["y_m_d"] = day;
  row["batch_date"] = day;
  row["data"] = std::move(data);
  return row;
}

// The arguments are taken by value because the coroutine suspends during the insert, when
// references to a caller's temporaries could already be dangling.
QCoro::Task<> EcrBatch::_saveBatchResult(QDateTime bizDate, std::string commType, std::string ip, std::string port,
                                         std::string stationId, std::string storeId, bool success,
                                         BatchResultValues values) {
  QPointer<EcrBatch> self(this);
  // Copied out of deps_ so that the function being awaited stays alive if this object is destroyed
  // meanwhile.
  const auto insert = deps_.insertRow;
  Json row = batchRow(bizDate, commType, ip, port, stationId, storeId, success, values);
  // Starts as an error, so a missing insertRow is reported like a failed write. Only an insert
  // that answers nullopt clears it; an exception is turned into error text, so it does not break
  // off the caller's run.
  std::optional<std::string> error = std::string("no backend");
  if (insert) {
    try {
      error = co_await insert(std::move(row));
    } catch (const std::exception& e) {
      error = e.what();
    }
  }
  if (!error) co_return;
  loge(kEcrBatchTag, QStringLiteral("Failed to save batch result"), QString::fromStdString(*error));
  // The log is what staff keep of the run: a result missing from the backend must show.
  if (self) self->_appendBatchLog(QStringLiteral("  Failed to save batch result: ") + QString::fromStdString(*error));
}

QCoro::Task<> EcrBatch::_startBatch() {
  if (selected_.empty()) {
    if (deps_.snack) deps_.snack(QStringLiteral("No stations selected"), 4000);
    co_return;
  }
  QPointer<EcrBatch> self(this);
  // Store, settings and business date are read before the first suspension. The whole run uses
  // these values, even if settings are edited or the business day changes while terminals are
  // answering.
  const std::string storeId = deps_.store ? deps_.store->storeId().toStdString() : std::string();
  const Json settings = stationSettings();
  const QDateTime bizDate = _getBizDate();
  // The run follows the order of stationIds, not that of the selection, and drops selected ids
  // that the users document no longer lists.
  std::vector<std::string> run;
  for (const std::string& id : stationIds())
    if (selected_.contains(id)) run.push_back(id);

  // Set before staff are asked, so the view already counts as busy while the question is open. If
  // they decline, unsettledAsked resets it.
  isBatching_ = true;
  log_.clear();
  emit changed();
  // False can also mean that this object is gone, so the return must not touch any member. After a
  // true answer it still exists.
  const bool asked = co_await unsettledAsked();
  if (!asked) co_return;
  _appendBatchLog(QStringLiteral("=== Starting Batch Close ==="));
  _appendBatchLog(QStringLiteral("Selected stations: %1").arg(run.size()));
  _appendBatchLog(QString());

  // A station in progress when the view closes still gets its row; its log has no view.
  auto log = [self](const QString& line) {
    if (self) self->_appendBatchLog(line);
  };
  // The copy outlives the view: the orphan writer and the final closed call both draw on it.
  const EcrBatchDeps deps = deps_;
  // A lambda coroutine reads its captures from the lambda object, so save must stay a named local
  // for as long as its tasks run. It also takes references into this frame, so its task has to be
  // awaited at once. With the view gone, a temporary EcrBatch writes the row.
  auto save = [self, deps, bizDate, storeId](const StationLink& l, const std::string& station, bool success,
                                             BatchResultValues values) -> QCoro::Task<> {
    if (self) {
      co_await self->_saveBatchResult(bizDate, l.type, l.ip, l.port, station, storeId, success, std::move(values));
      co_return;
    }
    EcrBatch orphan(deps);
    co_await orphan._saveBatchResult(bizDate, l.type, l.ip, l.port, station, storeId, success, std::move(values));
  };
  auto failed = [](std::string error) {
    BatchResultValues v;
    v.errorMessage = std::move(error);
    return v;
  };

  BinaryMessenger* messenger = deps_.messenger;
  bool closedAny = false;
  for (const std::string& station : run) {
    // Closing the view stops the run here, before the next station; the one in progress has by
    // then been finished and saved.
    if (!self) break;
    self->currentStation_ = station;
    emit self->changed();
    // A station without settings gets a null Json, which linkOf turns into a link with an empty
    // ip, so it ends in the skip below.
    const StationLink link = linkOf(settings.is_object() && settings.contains(station) ? settings[station] : Json());
    log(QStringLiteral("--- Station: %1 [%2] ---").arg(QString::fromStdString(station), self->now()));
    if (link.ip.empty()) {
      log(QStringLiteral("  SKIPPED: No IP address configured"));
      log(QString());
      co_await save(link, station, false, failed("No IP address configured"));
      continue;
    }
    log(QStringLiteral("  Connecting via %1 to %2:%3...")
            .arg(QString::fromStdString(link.type), QString::fromStdString(link.ip), QString::fromStdString(link.port)));
    // Past the early continues exactly one of these two is set: error when no reply to the close
    // came, replied when the terminal answered, even if it refused.
    std::optional<std::string> error;
    std::optional<BatchResultValues> replied;
    bool success = false;
    if (!messenger) {
      error = "no terminal link";
    } else {
      poslink::POSLinkSetApi setApi(*messenger);
      poslink::POSLinkBatchApi batchApi(*messenger);
      // The order matters: the link setting has to be applied before the handshake so that the
      // handshake and the close go to this station, as all stations share one messenger.
      const auto applied = co_await applyLink(setApi, link);
      if (!applied.ok()) {
        error = errorText(applied.error()).toStdString();
      } else {
        const auto shake = co_await setApi.handshake();
        if (!shake.ok()) {
          const QString e = errorText(shake.error());
          log(QStringLiteral("  FAILED: Handshake error - ") + e);
          log(QString());
          co_await save(link, station, false, failed("Handshake error: " + e.toStdString()));
          continue;
        }
        // The call itself worked but answered false. This is kept apart from a handshake error and
        // saved with its own message.
        if (!shake.value()) {
          log(QStringLiteral("  FAILED: Could not connect to terminal"));
          log(QString());
          co_await save(link, station, false, failed("Could not connect to terminal"));
          continue;
        }
        log(QStringLiteral("  Connected, executing batch close..."));
        // The request carries the clock time, not the business date. The system clock steps in
        // when the view, and with it deps_, is gone.
        const QDateTime stampTime = self ? self->deps_.clock() : QDateTime::currentDateTime();
        POSLinkBatch::BatchBatchCloseRequest request(isoStamp(stampTime).toStdString(), std::nullopt);
        const auto answer = co_await batchApi.batchClose(std::move(request));
        if (!answer.ok()) {
          error = errorText(answer.error()).toStdString();
        } else {
          const auto& r = answer.value();
          const std::string code = r.responseCode.value_or("");
          const std::string message = r.responseMessage.value_or("");
          std::string hostCode, hostMessage, batchNumber;
          if (r.hostInformation) {
            hostCode = r.hostInformation->hostResponseCode.value_or("");
            hostMessage = r.hostInformation->hostResponseMessage.value_or("");
            batchNumber = r.hostInformation->batchNumber.value_or("");
          }
          std::int64_t credit = 0, debit = 0;
          if (r.totalAmount) {
            credit = wholeCents(r.totalAmount->creditAmount);
            debit = wholeCents(r.totalAmount->debitAmount);
          }
          log(QStringLiteral("  Response: %1 - %2").arg(QString::fromStdString(code), QString::fromStdString(message)));
          if (!hostCode.empty())
            log(QStringLiteral("  Host: %1 - %2")
                    .arg(QString::fromStdString(hostCode), QString::fromStdString(hostMessage)));
          if (!batchNumber.empty()) log(QStringLiteral("  Batch #: ") + QString::fromStdString(batchNumber));
          if (credit != 0 || debit != 0)
            log(QStringLiteral("  Credit: $%1, Debit: $%2").arg(dollars(credit), dollars(debit)));
          success = isBatchSuccess(code);
          if (success)
            log(code == "100023" ? QStringLiteral("  SUCCESS (No Transactions)") : QStringLiteral("  SUCCESS"));
          else
            log(QStringLiteral("  FAILED"));
          // The response code and message are saved even when empty, while empty host values
          // become null. errorMessage stays absent on a refusal too, since the terminal's own code
          // and message tell the reason.
          BatchResultValues v;
          v.responseCode = code;
          v.responseMessage = message;
          v.hostCode = nonEmpty(hostCode);
          v.hostMessage = nonEmpty(hostMessage);
          v.batchNumber = nonEmpty(batchNumber);
          v.creditAmount = storedAmount(credit);
          v.debitAmount = storedAmount(debit);
          replied = std::move(v);
        }
      }
    }
    closedAny = closedAny || success;
    if (replied) {
      co_await save(link, station, success, std::move(*replied));
    } else {
      log(QStringLiteral("  ERROR: ") + QString::fromStdString(*error));
      co_await save(link, station, false, failed(*error));
    }
    log(QString());
  }
  log(QStringLiteral("=== Batch Close Complete ==="));
  // Called once after the last station, not per terminal: with one close and two failures it still
  // runs once. It goes through the copied deps, so it runs even when the view has closed.
  if (closedAny && deps.closed) co_await deps.closed();
  if (!self) co_return;
  self->isBatching_ = false;
  self->currentStation_.reset();
  emit self->changed();
}

// The caller must have set isBatching_ and cleared the log already, since the items are written to
// that log and a refusal ends the batching state here. Without confirmUnsettled the items are only
// listed and the close goes on.
QCoro::Task<bool> EcrBatch::unsettledAsked() {
  QPointer<EcrBatch> self(this);
  const std::vector<QString> items = deps_.unsettled ? deps_.unsettled() : std::vector<QString>();
  if (items.empty()) co_return true;
  _appendBatchLog(QStringLiteral("Unsettled card payments:"));
  for (const QString& item : items) _appendBatchLog(QStringLiteral("  ") + item);
  _appendBatchLog(QString());
  if (!deps_.confirmUnsettled) co_return true;
  // Copied because this object may be destroyed while staff decide; a view gone by then counts as
  // a no, so nothing is closed.
  const auto confirm = deps_.confirmUnsettled;
  const bool go = co_await confirm(items);
  if (!self) co_return false;
  if (go) co_return true;
  _appendBatchLog(QStringLiteral("=== Batch Close Cancelled ==="));
  isBatching_ = false;
  emit changed();
  co_return false;
}

QCoro::Task<> EcrBatch::_startCodePayBatch() { return codePayRun(false); }
QCoro::Task<> EcrBatch::_startCodePayWlanBatch() { return codePayRun(true); }

// Needs no station selection and leaves currentStation_ alone. The flag picks the service, the
// place of the result code and the labels in the row.
QCoro::Task<> EcrBatch::codePayRun(bool wlan) {
  QPointer<EcrBatch> self(this);
  const std::string storeId = deps_.store ? deps_.store->storeId().toStdString() : std::string();
  const QDateTime bizDate = _getBizDate();
  const EcrBatchDeps deps = deps_;
  isBatching_ = true;
  log_.clear();
  emit changed();
  const bool asked = co_await unsettledAsked();
  if (!asked) co_return;
  auto log = [self](const QString& line) {
    if (self) self->_appendBatchLog(line);
  };
  log(wlan ? QStringLiteral("=== CodePay WLAN Batch Close ===") : QStringLiteral("=== CodePay Batch Close ==="));
  log(QStringLiteral("Started: ") + now());
  log(QString());
  // Fixed labels fill the row's address and station fields, and the port is saved as empty text,
  // because this run uses no station settings.
  const std::string commType = wlan ? "WebSocket" : "ECRHub";
  const std::string ip = wlan ? "wlan" : "local";
  const std::string station = wlan ? "codepay_wlan" : "codepay";
  bool success = false;
  BatchResultValues values;
  try {
    log(QStringLiteral("Sending batch close request..."));
    EcrTransactionResult result;
    if (wlan) {
      CodePayWlanService service(deps.store);
      result = co_await service.processBatch();
    } else {
      CodePayService service;
      result = co_await service.processBatch();
    }
    log((result.success ? QStringLiteral("SUCCESS: ") : QStringLiteral("FAILED: ")) +
        QString::fromStdString(result.message));
    success = result.success;
    // The result code sits at the top level of the WLAN reply, but inside pay_result in the local
    // one. If a level is missing or not an object, code stays null.
    const Json raw = result.rawResponse.value_or(Json());
    const Json code = wlan ? (raw.is_object() ? raw.value("response_code", Json()) : Json())
                           : (raw.is_object() && raw.contains("pay_result") && raw["pay_result"].is_object()
                                  ? raw["pay_result"].value("trans_result_code", Json())
                                  : Json());
    values.responseCode = textOf(code);
    values.responseMessage = result.message;
    if (!success) values.errorMessage = result.message;
  } catch (const std::exception& e) {
    log(QStringLiteral("ERROR: ") + QString::fromUtf8(e.what()));
    success = false;
    // Drops whatever was filled in before the exception, so the row holds the error text alone.
    // The save comes after the handler because co_await is not allowed inside a catch block.
    values = BatchResultValues{};
    values.errorMessage = e.what();
  }
  if (self) {
    co_await self->_saveBatchResult(bizDate, commType, ip, "", station, storeId, success, values);
  } else {
    EcrBatch orphan(deps);
    co_await orphan._saveBatchResult(bizDate, commType, ip, "", station, storeId, success, values);
  }
  log(QString());
  log(QStringLiteral("=== Batch Close Complete ==="));
  if (success && deps.closed) co_await deps.closed();
  if (!self) co_return;
  self->isBatching_ = false;
  emit self->changed();
}

QString EcrBatch::_buildPrintableBatchLog(const QString& log, const ReportPrintContext& context) {
  PrinterOptions options;
  options.is80mm = true;
  PrinterBase printer(options);
  QString out = printer.buildStoreHeader(context.storeData);
  out += QString::fromLatin1("\x1D\x21\x11\x1B\x45\x01");
  out += QStringLiteral("      BATCH CLOSE\n");
  out += QString::fromLatin1("\x1B\x45");
  // fromLatin1 on a C string stops at the first NUL, so the zero argument that ends the command
  // cannot be part of the literal and is appended by itself. The same goes for the command after
  // it.
  out += QChar(0);
  out += QString::fromLatin1("\x1D\x21");
  out += QChar(0);
  out += QLatin1Char('\n');
  out += QString(48, QLatin1Char('=')) + QLatin1Char('\n');
  // Lines are cut at 48 characters, the width of the rule above, not wrapped. The log ends in a
  // line feed, so split yields a last empty piece, which prints as a blank line before the footer.
  for (const QString& piece : log.split(QLatin1Char('\n'))) out += piece.left(48) + QLatin1Char('\n');
  out += printer.buildReportFooter(context.operatorName, context.printTime, context.station);
  return out;
}

void EcrBatch::_printBatchLog() {
  if (log_.isEmpty()) {
    if (deps_.snack) deps_.snack(QStringLiteral("No batch log to print"), 4000);
    return;
  }
  if (!deps_.store) {
    if (deps_.snack) deps_.snack(QStringLiteral("No receipt printer configured"), 4000);
    return;
  }
  reports::ReportPrintRequest request;
  request.successMessage = QStringLiteral("Batch log sent to printer");
  request.transport = deps_.printerTransport;
  request.now = deps_.clock;
  QPointer<EcrBatch> self(this);
  // The state is passed as parameters, not captures: this lambda is a temporary that dies with the
  // statement, while parameters are copied into the coroutine frame. The log is a copy too, so a
  // new run clearing log_ does not change the printout. The store pointer must stay valid until
  // printing ends.
  runDetached([](const StoreContext* store, QString log, reports::ReportPrintRequest request, QPointer<EcrBatch> self,
                 std::function<void(const QString&, int)> snack) -> QCoro::Task<> {
    // Named before the co_await: the compiler mishandles temporaries inside it.
    std::function<QString(const ReportPrintContext&)> build = [log](const ReportPrintContext& context) {
      return _buildPrintableBatchLog(log, context);
    };
    const QString message = co_await reports::printReport(*store, std::move(build), std::move(request));
    if (self && snack) snack(message, 4000);
  }(deps_.store, log_, std::move(request), self, deps_.snack));
}

}  // namespace kestrio
