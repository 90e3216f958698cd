#include "app/services/kds/kds_print_service.h"

#include "app/services/kitchen/kds_ticket_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kTag = QStringLiteral("KdsPrint");
}  // namespace

QCoro::Task<bool> KdsPrintService::printJob(Json job, std::optional<QString> stationName, QString printerId,
                                            const PrintersSettingsSession* printers, Json store,
                                            IoPrinterTransport* transport) {
  using settings::member;
  using settings::textOr;
  if (!printers) {
    logw(kTag, QStringLiteral("KDS Print: No printer settings available"));
    co_return false;
  }
  Json entry;
  for (const Json& candidate : printers->pool()) {
    if (textOr(member(candidate, "id")) == printerId.toStdString()) {
      entry = candidate;
      break;
    }
  }
  if (entry.is_null()) {
    logw(kTag, QStringLiteral("KDS Print: Printer not found in pool: %1").arg(printerId));
    co_return false;
  }
  PrinterOptions options;
  options.transport = transport;
  const Json& type = member(entry, "type");
  if (type == "network") {
    const std::string ip = textOr(member(entry, "ip"));
    if (ip.empty()) {
      logw(kTag, QStringLiteral("KDS Print: Network printer missing IP"));
      co_return false;
    }
    options.ip = QString::fromStdString(ip);
    const Json& port = member(entry, "port");
    if (port.is_number_integer()) options.port = port.get<int>();
  } else if (type == "usb") {
    const std::string name = textOr(member(entry, "usb_name"));
    if (name.empty()) {
      logw(kTag, QStringLiteral("KDS Print: USB printer missing name"));
      co_return false;
    }
    options.printerName = QString::fromStdString(name);
  } else {
    logw(kTag, QStringLiteral("KDS Print: Unknown printer type: %1")
                   .arg(type.is_null() ? QStringLiteral("null") : QString::fromStdString(textOr(type))));
    co_return false;
  }
  const QString id = QString::fromStdString(textOr(member(job, "id")));
  KdsTicketPrinter printer(options);
  if (!store.is_object()) store = Json::object();
  const PrintResult sent = co_await printer.printKdsTicket(job, std::move(store), stationName);
  if (!sent.ok()) {
    loge(kTag, QStringLiteral("KDS Print: Failed to print job %1: %2").arg(id, QString::fromStdString(sent.message())));
    co_return false;
  }
  logd(kTag, QStringLiteral("KDS Print: Successfully printed job %1").arg(id));
  co_return true;
}

}  // namespace kestrio
