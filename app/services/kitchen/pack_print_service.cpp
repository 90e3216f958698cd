/*
 * Prints an order as packing slips on the enabled package printers that serve its kind. For each
 * one, print finds the connection in the printer pool, builds the slip's settings, then either
 * prints here or queues the job for the station that owns the printer. A queued job carries the
 * package printer's name, and printQueued uses it to print on that one printer without queuing
 * again.
 */
#include "app/services/kitchen/pack_print_service.h"

#include <QRegularExpression>

#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/receipts/receipt_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kPackPrintServiceTag = QStringLiteral("Pack");
using settings::member;
using settings::textOr;

std::string trimmedText(const Json& v) { return settings::trimmed(textOr(v)); }

// Tests the shape only, four groups of one to three digits, and not whether each is at most 255.
bool isDottedIpv4(const std::string& text) {
  static const QRegularExpression re(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
  return re.match(QString::fromStdString(text)).hasMatch();
}

// Arguments are taken by value so that they live in the coroutine while it waits for the printer.
// Failures are logged and returned as false, which lets print go on to the next printer.
QCoro::Task<bool> printSlip(Json order, Json config, PoolPrinterConn conn, IoPrinterTransport* transport) {
  PrinterOptions options;
  options.ip = conn.ip;
  options.printerName = conn.printerName;
  options.port = conn.port;
  options.transport = transport;
  try {
    ReceiptPrinter printer(options);
    PrintResult sent = co_await printer.printDefault(std::move(order), std::move(config));
    if (!sent.ok()) logw(kPackPrintServiceTag, QStringLiteral("Packing slip did not reach the printer: %1").arg(QString::fromStdString(sent.message())));
    co_return sent.ok();
  } catch (const std::exception& e) {
    loge(kPackPrintServiceTag, QStringLiteral("Packing slip print failed: %1").arg(QString::fromUtf8(e.what())));
    co_return false;
  }
}

}  // namespace

std::optional<PoolPrinterConn> PackPrintService::_resolvePoolPrinterConn(const Json& pool, const Json& printer) {
  if (!printer.is_object()) return std::nullopt;
  const std::string wanted = trimmedText(member(printer, "name"));
  if (wanted.empty()) return std::nullopt;
  if (pool.is_array()) {
    for (const Json& entry : pool) {
      if (!entry.is_object()) continue;
      // The configured name may be a pool entry's USB name, display name or address, and the first
      // entry that matches any of them is used.
      if (trimmedText(member(entry, "usb_name")) != wanted && trimmedText(member(entry, "name")) != wanted &&
          trimmedText(member(entry, "ip")) != wanted)
        continue;
      PoolPrinterConn conn;
      conn.entry = entry;
      // A network entry sets the address, and the port stays 9100 unless the entry has an integer
      // one. Other types set a printer name instead, the USB name before the display name.
      if (textOr(member(entry, "type")) == "network") {
        const std::string ip = textOr(member(entry, "ip"));
        if (!ip.empty()) conn.ip = QString::fromStdString(ip);
        const Json& port = member(entry, "port");
        if (port.is_number_integer()) conn.port = port.get<int>();
      } else {
        std::string name = textOr(member(entry, "usb_name"));
        if (name.empty()) name = textOr(member(entry, "name"));
        if (!name.empty()) conn.printerName = QString::fromStdString(name);
      }
      return conn;
    }
  }
  // A name found nowhere in the pool still works if it looks like an IPv4 address: it is used
  // directly on the default port, with the printer's own map as the entry.
  if (!isDottedIpv4(wanted)) return std::nullopt;
  PoolPrinterConn conn;
  conn.ip = QString::fromStdString(wanted);
  conn.entry = printer;
  return conn;
}

std::optional<PoolPrinterConn> PackPrintService::_resolvePoolPrinterConn(const PrintersSettingsSession* printers,
                                                                         const Json& printer) {
  if (!printers) return std::nullopt;
  return _resolvePoolPrinterConn(printers->pool(), printer);
}

Json PackPrintService::slipConfig(const Json& packageSettings, const Json& entry, const PoolPrinterConn& conn,
                                  const KitchenStation& station) {
  Json config = packageSettings.is_object() ? packageSettings : Json::object();
  // Later writes win: the package printer's keys replace the shared package settings, and the
  // fixed keys below replace both. `printer` thus ends up as the resolved pool entry, not the
  // reference in the settings.
  for (auto& [k, v] : entry.items()) config[k] = v;
  if (station.storeData.is_object() && !station.storeData.empty()) config["store"] = station.storeData;
  config["printer"] = conn.entry;
  config["is_packing_slip"] = true;
  config["station_id"] = station.stationId.toStdString();
  const std::string name = trimmedText(member(entry, "name"));
  if (!name.empty()) config["pack_printer_name"] = name;
  return config;
}

QCoro::Task<bool> PackPrintService::print(Json order, const PrintersSettingsSession* printers, KitchenStation station) {
  if (!printers) co_return false;
  std::vector<Json> candidates;
  // The enabled printers, the settings and the pool are all copied before the first wait, so the
  // loop does not go back to the session while slips are printing.
  for (const Json& entry : printers->package_printers())
    if (settings::isTrue(member(entry, "enable"))) candidates.push_back(entry);
  if (candidates.empty()) co_return false;
  const Json packageSettings = printers->package_settings();
  const Json pool = printers->pool();
  const std::string kind = settings::lower(textOr(member(order, "kind")));
  bool any = false;
  for (const Json& entry : candidates) {
    // Kinds are compared as written: the order's kind is lower case.
    const std::vector<std::string> kinds = PrintersSettingsSession::packKindsFor(entry);
    // An order without a kind goes to every enabled package printer.
    if (!kind.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
    std::optional<PoolPrinterConn> conn = _resolvePoolPrinterConn(pool, member(entry, "printer"));
    if (!conn) continue;
    Json config = slipConfig(packageSettings, entry, *conn, station);
    bool ok = false;
    if (std::optional<QString> owner = remoteUsbStation(conn->entry, station.stationId)) {
      // The name is added to a copy, because the loop still needs the unmarked order for the
      // remaining printers.
      Json queued = order;
      queued[kQueuedPackPrinterKey] = textOr(member(entry, "name"));
      // Without a queue callback the job counts as failed; otherwise success means it was queued,
      // not that it was printed.
      ok = station.queue && co_await station.queue(std::move(queued), QStringLiteral("pack"), *owner);
    } else {
      ok = co_await printSlip(order, std::move(config), std::move(*conn), station.transport);
    }
    any = any || ok;
  }
  co_return any;
}

QCoro::Task<bool> PackPrintService::printQueued(Json order, const PrintersSettingsSession* printers,
                                                KitchenStation station) {
  const std::string name = textOr(member(order, kQueuedPackPrinterKey));
  if (!printers || name.empty()) co_return false;
  // The name is already copied out, so the marker can go before the order is printed.
  order.erase(kQueuedPackPrinterKey);
  for (const Json& entry : printers->package_printers()) {
    if (textOr(member(entry, "name")) != name) continue;
    std::optional<PoolPrinterConn> conn = _resolvePoolPrinterConn(printers->pool(), member(entry, "printer"));
    // A named printer that cannot be resolved ends the search and gets the same warning and false
    // result as an unknown name.
    if (!conn) break;
    Json config = slipConfig(printers->package_settings(), entry, *conn, station);
    co_return co_await printSlip(std::move(order), std::move(config), std::move(*conn), station.transport);
  }
  logw(kPackPrintServiceTag, QStringLiteral("Queued pack job for \"%1\": no such package printer here").arg(QString::fromStdString(name)));
  co_return false;
}

}  // namespace kestrio
