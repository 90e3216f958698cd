/*
 * Finds the printer for a receipt and either prints on it or hands the job to another station. A
 * context carries the station, settings and remote queue; resolve turns it into a printer with its
 * merged config. When the pick is a USB printer owned by another station, the receipt or copy is
 * queued there with a few extra keys, and printQueuedReceipt reads those keys back on the
 * receiving side. Failures are returned as PrintResult values with an outcome the caller can tell
 * apart.
 */
#include "app/services/receipts/receipt_print_service.h"

#include "app/services/print_jobs/print_job_service.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"
#include "app/state/settings_values.h"

namespace kestrio {

using settings::member;
namespace {

const QString kTag = QStringLiteral("ReceiptPrintService");
Json mapOr(const Json& value) { return value.is_object() ? value : Json::object(); }

// Accepts a number or numeric text: " 12 " gives 12 and "0" stays 0, while text such as "abc"
// falls back to 5.
int bottomMarginOf(const Json& settings) {
  const Json& value = member(settings, "bottom_margin");
  if (value.is_number()) return static_cast<int>(safeInt(value, 5));
  bool ok = false;
  const int parsed = ReceiptPrinter::textOf(value).trimmed().toInt(&ok);
  return ok ? parsed : 5;
}

}  // namespace

// Store and fees data are copied as they are now, but printers stays a pointer into the store's
// documents. The store must therefore outlive the context and any print still running on it.
ReceiptPrintContext ReceiptPrintContext::fromStore(const StoreContext& store, RemotePrintQueue queue,
                                                   QString publicWebBase) {
  ReceiptPrintContext context;
  SettingsDocuments& docs = store.documents();
  context.storeId = store.storeId();
  context.station = store.station();
  context.storeData = mapOr(docs.store().curr({"data"}));
  context.feesData = mapOr(docs.fees().curr({"data"}));
  context.receiptIp = ReceiptPrinter::textOf(docs.printers().curr({"data", "receipt_ip"}));
  context.lan2 = store.selectedLan2();
  context.printers = &docs.printers();
  context.queue = std::move(queue);
  context.publicWebBase = std::move(publicWebBase);
  return context;
}

ReceiptPrintContext ReceiptPrintContext::forStore(const StoreContext& store, supabase::SupabaseClient& client,
                                                  QString publicWebBase, PrintJobService::OnQueued onQueued) {
  const StoreContext* storeRef = &store;
  // The queue function shares ownership of the writer, which keeps it alive after this method
  // returns. The workflow settings are read through the store pointer when the writer asks for
  // them, so the store has to outlive the queue as well.
  auto writer = std::make_shared<PrintJobService>(
      client, store.storeId(), [storeRef] { return storeRef->documents().workflow().curr({"data"}); },
      std::move(onQueued));
  RemotePrintQueue queue = [writer](Json order, QString type, QString target, Json extra) {
    return writer->queue(std::move(order), std::move(type), std::move(target), std::move(extra));
  };
  return fromStore(store, std::move(queue), std::move(publicWebBase));
}

// Looks for the station's own pick first and the store-wide receipt_ip second. The result is empty
// only when that leaves neither an address nor a printer name.
std::optional<ResolvedReceiptPrinter> ReceiptPrintService::resolve(const ReceiptPrintContext& context) {
  std::optional<QString> ip;
  std::optional<QString> name;
  int port = 9100;
  std::optional<Json> entry;
  Json settings = Json::object();
  const QString station = context.station.value_or(QString());
  // Without a session or a station name the receipt settings are skipped along with the pick: the
  // config starts empty, the port stays 9100 and the bottom margin is 5.
  if (context.printers && !station.isEmpty()) {
    const Json chosen = context.printers->receiptPrinterForStation(station.toStdString());
    if (chosen.is_object()) {
      if (member(chosen, "ip").is_string()) ip = ReceiptPrinter::textOf(chosen.at("ip"));
      if (member(chosen, "port").is_number()) port = static_cast<int>(safeInt(chosen.at("port"), 9100));
      if (member(chosen, "printerName").is_string()) name = ReceiptPrinter::textOf(chosen.at("printerName"));
      if (member(chosen, "entry").is_object()) entry = chosen.at("entry");
    }
    settings = mapOr(context.printers->receipt_settings());
  }
  // The store-wide address also fills in when the pick gave just a printer name, so the printer
  // can receive both.
  if (!ip || ip->isEmpty()) {
    // The printers session is the store's printers document when there is one.
    const QString fallback =
        context.printers ? ReceiptPrinter::textOf(context.printers->curr({"data", "receipt_ip"})) : context.receiptIp;
    ip = fallback.isEmpty() ? std::nullopt : std::optional<QString>(fallback);
  }
  if ((!ip || ip->isEmpty()) && (!name || name->isEmpty())) return std::nullopt;

  // The settings go in first and the store's values on top, so a setting that happens to be called
  // store or fees cannot hide the real data.
  ReceiptConfig config = settings;
  config["store"] = mapOr(context.storeData);
  config["fees"] = mapOr(context.feesData);
  config["station_id"] = station.toStdString();
  config["store_id"] = context.storeId.toStdString();
  config["lan2_code"] = context.lan2.toStdString();
  // Kept in the config because _remoteUsbStation decides from it whether the job must leave this
  // station.
  if (entry) config["_pool_entry"] = *entry;
  ReceiptPrinter printer({.ip = ip,
                          .printerName = name,
                          .port = port,
                          .bottomMargin = bottomMarginOf(settings),
                          .transport = context.transport});
  printer.setPublicWebBase(context.publicWebBase);
  return ResolvedReceiptPrinter{std::move(printer), std::move(config)};
}

// Names the station that owns the chosen USB printer, or nothing when the job can be printed from
// here. With a USB entry owned by "bar", station "front" gets "bar" and station "bar" gets
// nothing; an entry of another type or without an owner also gives nothing.
std::optional<QString> ReceiptPrintService::_remoteUsbStation(const ReceiptConfig& config,
                                                              const ReceiptPrintContext& context) {
  const Json& entry = member(config, "_pool_entry");
  if (!entry.is_object() || ReceiptPrinter::textOf(member(entry, "type")) != QLatin1String("usb")) return std::nullopt;
  const QString owner = ReceiptPrinter::textOf(member(entry, "station"));
  if (owner.isEmpty() || owner == context.station.value_or(QString())) return std::nullopt;
  return owner;
}

// Context, order and overrides are taken by value, so the coroutine's own frame keeps them through
// each suspension.
QCoro::Task<PrintResult> ReceiptPrintService::printReceipt(ReceiptPrintContext context, Json order,
                                                           Json configOverrides) {
  std::optional<ResolvedReceiptPrinter> resolved = resolve(context);
  if (!resolved) {
    logw(kTag, QStringLiteral("ReceiptPrintService.printReceipt: no printer resolved (station=%1, printersSession=%2)")
                   .arg(context.station.value_or(QString()), context.printers ? QStringLiteral("present")
                                                                              : QStringLiteral("null")));
    co_return PrintResult::failure(PrintOutcome::noPrinter, "No receipt printer configured");
  }
  // Overrides replace whole top-level keys for this one print. With order_qr false in the settings
  // and true in the overrides, this receipt asks for the QR code and the stored settings stay as
  // they were; a nested object is replaced, not merged.
  ReceiptConfig config = resolved->config;
  if (configOverrides.is_object())
    for (const auto& [key, value] : configOverrides.items()) config[key] = value;
  if (const std::optional<QString> remote = _remoteUsbStation(config, context)) {
    logi(kTag, QStringLiteral("ReceiptPrintService.printReceipt: queuing to remote station=%1").arg(*remote));
    // The overrides travel with the job, so the other station prints this receipt and
    // not the plain one of its own settings.
    Json extra = {{"receipt_copy", "receipt"}, {"overrides", mapOr(configOverrides)}};
    QCoro::Task<PrintResult> queued = queueRemote(context, *remote, std::move(order), std::move(extra));
    co_return co_await std::move(queued);
  }
  ReceiptPrinter& printer = resolved->printer;
  logi(kTag, QStringLiteral("ReceiptPrintService.printReceipt: printing to ip=%1, name=%2")
                 .arg(printer.ip().value_or(QString()), printer.printerName().value_or(QString())));
  QCoro::Task<PrintResult> printed = printer.printDefault(std::move(order), std::move(config));
  co_return co_await std::move(printed);
}

// Context and station are references, so a caller must await the task while both are still in
// scope, as printReceipt and printCopy do.
QCoro::Task<PrintResult> ReceiptPrintService::queueRemote(const ReceiptPrintContext& context, const QString& station,
                                                          Json order, Json extra) {
  if (!context.queue) co_return PrintResult::failure(PrintOutcome::unreachable, "No remote print queue");
  QCoro::Task<bool> queued = context.queue(std::move(order), QStringLiteral("receipt"), station, std::move(extra));
  const bool ok = co_await std::move(queued);
  // Here printed means that the queue accepted the job; the other station has not necessarily put
  // it on paper yet.
  co_return ok ? PrintResult::success(PrintOutcome::printed, {})
               : PrintResult::failure(PrintOutcome::queueRefused,
                                      "The receipt could not be queued for station " + station.toStdString());
}

// Shared path of both copies. Only the text "customer" selects the customer copy; any other value
// prints the merchant copy.
QCoro::Task<PrintResult> ReceiptPrintService::printCopy(ReceiptPrintContext context, Json order, QString copy,
                                                        std::optional<QString> paymentId, bool showDailySeq) {
  std::optional<ResolvedReceiptPrinter> resolved = resolve(context);
  if (!resolved) co_return PrintResult::failure(PrintOutcome::noPrinter, "No receipt printer configured");
  if (const std::optional<QString> remote = _remoteUsbStation(resolved->config, context)) {
    // The copy keeps what it is: the other station prints this slip, not the whole receipt.
    Json extra = {{"receipt_copy", copy.toStdString()},
                  {"payment_id", paymentId ? Json(paymentId->toStdString()) : Json()},
                  {"show_daily_seq", showDailySeq}};
    QCoro::Task<PrintResult> queued = queueRemote(context, *remote, std::move(order), std::move(extra));
    co_return co_await std::move(queued);
  }
  ReceiptPrinter& printer = resolved->printer;
  QCoro::Task<PrintResult> printed =
      copy == QLatin1String("customer")
          ? printer.printCustomerCopy(std::move(order), resolved->config, std::move(paymentId), showDailySeq)
          : printer.printMerchantCopy(std::move(order), resolved->config, std::move(paymentId), showDailySeq);
  co_return co_await std::move(printed);
}

QCoro::Task<PrintResult> ReceiptPrintService::printMerchantCopy(ReceiptPrintContext context, Json order,
                                                                std::optional<QString> paymentId, bool showDailySeq) {
  // A plain function, not a coroutine: the arguments move into printCopy's frame, and its task is
  // returned directly.
  return printCopy(std::move(context), std::move(order), QStringLiteral("merchant"), std::move(paymentId), showDailySeq);
}

QCoro::Task<PrintResult> ReceiptPrintService::printCustomerCopy(ReceiptPrintContext context, Json order,
                                                                std::optional<QString> paymentId, bool showDailySeq) {
  return printCopy(std::move(context), std::move(order), QStringLiteral("customer"), std::move(paymentId), showDailySeq);
}

// Takes up the keys that printReceipt and printCopy put into the job. A receipt_copy other than
// merchant or customer, including "receipt", means the whole receipt. The printer is resolved
// again from this station's context, not from the sender's.
QCoro::Task<PrintResult> ReceiptPrintService::printQueuedReceipt(ReceiptPrintContext context, Json order, Json job) {
  const QString copy = ReceiptPrinter::textOf(member(job, "receipt_copy"));
  if (copy == QLatin1String("merchant") || copy == QLatin1String("customer")) {
    const Json& id = member(job, "payment_id");
    std::optional<QString> paymentId;
    // An absent payment was queued as JSON null, which is not text, so it arrives as absent again.
    if (id.is_string()) paymentId = QString::fromStdString(id.get<std::string>());
    // The daily number is shown only for a JSON true; a job without the key prints without it.
    QCoro::Task<PrintResult> printed =
        printCopy(std::move(context), std::move(order), copy, std::move(paymentId), member(job, "show_daily_seq") == Json(true));
    co_return co_await std::move(printed);
  }
  // Without an overrides object the receipt prints on this station's own settings.
  QCoro::Task<PrintResult> printed = printReceipt(std::move(context), std::move(order), mapOr(member(job, "overrides")));
  co_return co_await std::move(printed);
}

QCoro::Task<PrintResult> ReceiptPrintService::openDrawer(ReceiptPrintContext context) {
  std::optional<ResolvedReceiptPrinter> resolved = resolve(context);
  if (!resolved) co_return PrintResult::failure(PrintOutcome::noPrinter, "No receipt printer configured");
  // The printer lives inside resolved, so the kick is awaited in this frame and not returned as a
  // bare task.
  QCoro::Task<PrintResult> kicked = resolved->printer.openDrawer();
  co_return co_await std::move(kicked);
}

}  // namespace kestrio
