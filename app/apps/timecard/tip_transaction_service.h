#pragma once
// The day's adjustable card tips and gratuity orders of a store, the day's QR-code tips,
// and the write of an adjusted tip into the stored order. Reads and writes go through
// TipBackend, so the rules run over a fixture or the gateway alike.
#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {
class PaymentSettingsSession;
namespace supabase {
class SupabaseClient;
}
}  // namespace kestrio

namespace kestrio::tips {

// A value's text form; none when missing or null.
std::optional<QString> tipText(const Json& map, const char* key);
// A stored number unchanged, a text trimmed and parsed (0 when it does not parse), else 0.
double tipNumber(const Json& map, const char* key);

struct TipTcpSettings {
  std::optional<QString> tcpIp;
  std::optional<QString> tcpPort;
  int tcpTimeout = 60000;
  QString tcpCommType = QStringLiteral("TCP");
  bool isValid() const { return tcpIp && !tcpIp->isEmpty(); }
  static TipTcpSettings fromExtInfo(const Json& extInfo);
};

struct TipWlanSettings {
  std::optional<QString> wlanIp;
  int wlanPort = 0;
  std::optional<QString> wlanAppId;
  int wlanTimeout = 60000;
  bool isValid() const { return wlanIp && !wlanIp->isEmpty(); }
  static TipWlanSettings fromExtInfo(const Json& extInfo);
};

struct TipTransaction {
  QString orderId;
  QString paymentId;
  int dailySeq = 0;
  QString kind;
  double amount = 0;
  double tip = 0;
  QString last4;
  QString cardType;
  QString createdAt;
  bool isSale = false;
  std::optional<QString> serverId;
  std::optional<QString> serverName;
  std::optional<int> splitIndex;
  std::optional<QString> transId;
  std::optional<TipTcpSettings> tcpSettings;
  std::optional<TipWlanSettings> wlanSettings;
  std::optional<QString> gateway;
  // A terminal tip adjust whose answer was lost: the tip asked, until staff check it.
  std::optional<double> tipAdjustUnknown;
};

// A change of a card payment written through the station's recorder: kept in its box
// before the edit, so a write that fails is written at a later flush. `keys` go into the
// record; `tipCents` sets its tip and total. None on success, else the text to show.
using TipMarkWriter = std::function<QCoro::Task<std::optional<QString>>(TipTransaction transaction, Json keys,
                                                                        std::optional<qint64> tipCents)>;

struct GratuityOrder {
  int dailySeq = 0;
  QString kind;
  double gratuity = 0;
};

struct TipTransactionResult {
  std::vector<TipTransaction> transactions;
  std::vector<GratuityOrder> gratuityOrders;
  // Set when the day could not be read: the report says so instead of "no tips".
  std::optional<QString> error;
  static TipTransactionResult failed(QString why) {
    TipTransactionResult r;
    r.error = std::move(why);
    return r;
  }
  double totalTips() const;
  double totalGratuity() const;
  double totalTipsAndGrat() const { return totalTips() + totalGratuity(); }
  bool isEmpty() const { return transactions.empty() && gratuityOrders.empty(); }
};

struct QrTipPayment {
  double tipAmount = 0;
  QString gateway;
  std::optional<QString> last4;
  std::optional<QString> paidAt;
  std::optional<int> dailySeq;  // none: the order was not found
};

// The QR tips of a day, or why they could not be read.
struct QrTipsResult {
  std::vector<QrTipPayment> tips;
  std::optional<QString> error;
  static QrTipsResult failed(QString why) {
    QrTipsResult r;
    r.error = std::move(why);
    return r;
  }
};

// Rows of one read, or why it failed.
struct TipRows {
  bool ok = false;
  Json rows = Json::array();
  QString error;
  static TipRows success(Json rows) { return {true, std::move(rows), {}}; }
  static TipRows failure(QString error) { return {false, Json::array(), std::move(error)}; }
};

enum class TipWriteOutcome { written, conflict, failed };
struct TipWrite {
  TipWriteOutcome outcome = TipWriteOutcome::failed;
  QString error;
};

// The reads and the one write of the service.
class TipBackend {
 public:
  virtual ~TipBackend() = default;
  // order_facts of the day whose credit_pay is true or grat_total above 0, sources of
  // other channels left out, one server's only when given; by daily_seq.
  virtual QCoro::Task<TipRows> orderFacts(QString storeId, QString ymd, std::optional<QString> serverId) = 0;
  // order_tb rows with these ids; `columns` as selected.
  virtual QCoro::Task<TipRows> ordersByIds(QStringList ids, QString columns) = 0;
  // APPROVED tip_payments created in [start, end) (ISO-8601 with offset), by created_at.
  virtual QCoro::Task<TipRows> approvedTips(QString storeId, QString start, QString end) = 0;
  // The order_tb row of an order: every column the versioned write needs; none or several fail.
  virtual QCoro::Task<TipRows> orderRow(QString orderId) = 0;
  // Writes the row when the stored version still is `expectedVersion`.
  virtual QCoro::Task<TipWrite> writeOrderIfVersion(Json row, qint64 expectedVersion) = 0;
};

// Over the backend client, which must outlive it.
std::unique_ptr<TipBackend> makeSupabaseTipBackend(supabase::SupabaseClient& client);

inline constexpr const char* kTipConflict = "Failed to update tip: the order changed; try again";

class TipTransactionService {
 public:
  explicit TipTransactionService(TipBackend& backend) : backend_(backend) {}

  QCoro::Task<TipTransactionResult> fetchAll(QDate date, QString storeId);
  QCoro::Task<TipTransactionResult> fetchByServerId(QDate date, QString serverId, QString storeId);
  QCoro::Task<TipTransactionResult> _fetch(QDate date, std::optional<QString> serverId, QString storeId);
  // The approved tips of the calendar day in the station's zone, oldest first.
  QCoro::Task<std::vector<QrTipPayment>> fetchQrTips(QDate date, QString storeId);
  // The same, with a failed read told apart from a day without tips.
  QCoro::Task<QrTipsResult> readQrTips(QDate date, QString storeId);
  // None on success, else the text to show.
  QCoro::Task<std::optional<QString>> updateTip(TipTransaction transaction, double tip);
  // A terminal tip adjust whose answer was lost, kept on the record with the tip asked:
  // staff check the terminal before asking again.
  QCoro::Task<std::optional<QString>> markTipAdjustUnknown(TipTransaction transaction, double tip);
  // Writes go through it once set (else straight to the backend).
  void setMarkWriter(TipMarkWriter writer) { writer_ = std::move(writer); }

 private:
  // The backend's copy read, `edit` applied to the payment, written if still that version.
  QCoro::Task<std::optional<QString>> writeDirect(TipTransaction transaction, std::function<bool(Json& data)> edit);

  TipBackend& backend_;
  TipMarkWriter writer_;
};

// The day's bounds sent to tip_payments: local midnight to the next, with the zone's offset.
std::pair<QString, QString> qrTipDayBounds(QDate date, const QTimeZone& zone);

// The warnings a tip raises against the store-wide alert thresholds (texts as stored).
QStringList tipAlertWarnings(const QString& amountThreshold, const QString& percentThreshold, double tip,
                             double amount);
// Asks the user to confirm a tip (title, text); true to go on.
using TipConfirm = std::function<QCoro::Task<bool>(QString title, QString text)>;
// True when the tip may be applied: no settings, no warning, or the user confirmed.
QCoro::Task<bool> checkTipAlert(TipConfirm confirm, const PaymentSettingsSession* paymentSettings, double tip,
                                double amount);

}  // namespace kestrio::tips
