#include "app/services/kds/kds_print_service.h"

#include "app/services/print_jobs/raw_ticket.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {
const QString kTag = QStringLiteral("KdsPrint");
constexpr auto kTimeout = std::chrono::seconds(5);
}  // namespace

QCoro::Task<bool> printKdsJob(Json job, std::optional<QString> stationName, QString printerId,
                              const PrintersSettingsSession* printers) {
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
  const std::string type = textOr(member(entry, "type"));
  if (type == "usb") {
    if (textOr(member(entry, "usb_name")).empty()) {
      logw(kTag, QStringLiteral("KDS Print: USB printer missing name"));
    } else {
      // Only network printers are driven from the kitchen display.
      loge(kTag, QStringLiteral("KDS Print: USB printers are not supported for kitchen tickets: %1").arg(printerId));
    }
    co_return false;
  }
  if (type != "network") {
    logw(kTag, QStringLiteral("KDS Print: Unknown printer type: %1").arg(QString::fromStdString(type)));
    co_return false;
  }
  const std::optional<PrinterAddress> address = printerAddressOf(entry);
  if (!address) {
    logw(kTag, QStringLiteral("KDS Print: Network printer missing IP"));
    co_return false;
  }
  const QString id = QString::fromStdString(textOr(member(job, "id")));
  PrintResult sent = co_await sendRawBytes(*address, kdsJobTicketBytes(stationName.value_or(QString()), job), kTimeout);
  if (!sent.ok()) {
    loge(kTag, QStringLiteral("KDS Print: Failed to print job %1: %2").arg(id, QString::fromStdString(sent.message())));
    co_return false;
  }
  logd(kTag, QStringLiteral("KDS Print: Successfully printed job %1").arg(id));
  co_return true;
}

}  // namespace kestrio
