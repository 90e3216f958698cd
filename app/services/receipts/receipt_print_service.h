#pragma once
// Which printer prints this station's receipts, with the configuration for it; and the
// receipt print itself, here or, for a USB printer on another station, through the
// remote print queue.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "app/services/print_jobs/print_job_service.h"
#include "app/services/printing/print_result.h"
#include "app/services/receipts/receipt_printer.h"
#include "kestrio/json.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class PrintersSettingsSession;
class StoreContext;
class IoPrinterTransport;

// Queues a job for another station: (order, print type, target station, extra payload).
using RemotePrintQueue = std::function<QCoro::Task<bool>(Json, QString, QString, Json)>;

// The open store's objects the receipt prints read: an explicit handle in place of a
// lookup from the screen. Only the printers session may be missing.
struct ReceiptPrintContext {
  QString storeId;
  std::optional<QString> station;
  Json storeData = Json::object();  // the store document's data
  Json feesData = Json::object();   // the fees document's data
  QString receiptIp;                // the printers document's fallback address
  QString lan2 = QStringLiteral("zh");
  const PrintersSettingsSession* printers = nullptr;
  RemotePrintQueue queue;
  QString publicWebBase;
  IoPrinterTransport* transport = nullptr;  // the shared one when null

  static ReceiptPrintContext fromStore(const StoreContext& store, RemotePrintQueue queue = {},
                                       QString publicWebBase = {});
  // The same, with the store's remote print queue written through the client; onQueued
  // hears of each job queued.
  static ReceiptPrintContext forStore(const StoreContext& store, supabase::SupabaseClient& client,
                                      QString publicWebBase = {}, PrintJobService::OnQueued onQueued = {});
};

struct ResolvedReceiptPrinter {
  ReceiptPrinter printer;
  ReceiptConfig config;
};

class ReceiptPrintService {
 public:
  static std::optional<ResolvedReceiptPrinter> resolve(const ReceiptPrintContext& context);
  // The receipt of the order (or split ticket): true when it printed or was queued.
  static QCoro::Task<PrintResult> printReceipt(ReceiptPrintContext context, Json order,
                                               Json configOverrides = Json::object());
  // The card slips of the order's card payments (one payment's with paymentId).
  static QCoro::Task<PrintResult> printMerchantCopy(ReceiptPrintContext context, Json order,
                                                    std::optional<QString> paymentId = {}, bool showDailySeq = false);
  static QCoro::Task<PrintResult> printCustomerCopy(ReceiptPrintContext context, Json order,
                                                    std::optional<QString> paymentId = {}, bool showDailySeq = false);
  // What a queued receipt job asks for: "receipt" (with overrides), "merchant" or "customer".
  static QCoro::Task<PrintResult> printQueuedReceipt(ReceiptPrintContext context, Json order, Json job);
  // The drawer kick on this station's receipt printer.
  static QCoro::Task<PrintResult> openDrawer(ReceiptPrintContext context);
  // The station whose USB printer this is, none when it prints here.
  static std::optional<QString> _remoteUsbStation(const ReceiptConfig& config, const ReceiptPrintContext& context);

 private:
  static QCoro::Task<PrintResult> printCopy(ReceiptPrintContext context, Json order, QString copy,
                                            std::optional<QString> paymentId, bool showDailySeq);
  static QCoro::Task<PrintResult> queueRemote(const ReceiptPrintContext& context, const QString& station, Json order,
                                              Json extra);
};

}  // namespace kestrio
