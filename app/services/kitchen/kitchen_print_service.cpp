/*
 * Sends an order's kitchen lines to the printers of the kitchens they name. On the sending side
 * the lines are grouped per kitchen, each kitchen is resolved to a printer and a merged config,
 * and its copy of the order is either printed here or queued for the station that owns the USB
 * printer. On the receiving side a queued job carries its kitchen's name under kQueuedKitchenKey,
 * is resolved the same way and goes straight to the printer. Both sides share resolveForKitchen()
 * and printOne(), so a kitchen's settings are read alike in both.
 */
#include "app/services/kitchen/kitchen_print_service.h"

#include "app/services/kitchen/kitchen_printer.h"
#include "app/services/kitchen/kitchen_routing.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("Kitchen");
using settings::member;
using settings::textOr;

QString qtext(const Json& v) { return QString::fromStdString(textOr(v)); }

// The kitchen's copy of the order: the order with only the kitchen's lines.
Json kitchenCopy(const Json& order, const Json& lines) {
  Json copy = order;
  // The check comes before the const operator[], which must not be used on a missing key. The
  // other members of data, such as the customer, stay in the copy.
  Json data = member(order, "data").is_object() ? order["data"] : Json::object();
  data["details"] = lines;
  copy["data"] = std::move(data);
  return copy;
}

// The arguments are taken by value so that they live in the coroutine's frame, and the printer
// with them, until the awaited print is done.
QCoro::Task<TicketsSent> printOne(ResolvedKitchenPrinter resolved, Json copy, QString name) {
  TicketsSent report;
  // Set before the print, so a throw still leaves a report of one ticket; the assignment below
  // replaces it only when print() returns.
  report.total = 1;
  try {
    report = co_await resolved.printer->print(std::move(copy), resolved.config);
    if (!report.ok())
      logw(kTag, QStringLiteral("Kitchen print for \"%1\" did not reach the printer: %2")
                     .arg(name, QString::fromStdString(report.result().message())));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("Kitchen print failed for \"%1\": %2").arg(name, QString::fromUtf8(e.what())));
    report.last = PrintResult::failure(PrintOutcome::notRendered, e.what());
  }
  co_return report;
}

TicketsSent notPrinted(const std::string& why) {
  TicketsSent report;
  report.total = 1;
  report.last = PrintResult::failure(PrintOutcome::noPrinter, why);
  return report;
}

}  // namespace

// A "usb" entry owned by "back" gives "back" when asked on "front", and nothing on "back" itself.
// An entry without an owner counts as local.
std::optional<QString> remoteUsbStation(const Json& poolEntry, const QString& thisStation) {
  if (textOr(member(poolEntry, "type")) != "usb") return std::nullopt;
  const QString owner = qtext(member(poolEntry, "station"));
  if (owner.isEmpty() || owner == thisStation) return std::nullopt;
  return owner;
}

Json KitchenPrintService::_groupDetailsByKitchen(const Json& order, const PrintersSettingsSession* printers) {
  kitchen::AutoGroup autoGroup;
  if (printers) {
    autoGroup = [printers](const std::string& name) {
      // The entry's keys are laid over the shared settings, so an entry's own false beats a shared
      // true, and a kitchen without an entry follows the shared value. The first entry of that
      // name decides.
      Json options = printers->kitchen_settings();
      for (const Json& entry : printers->kitchen_printers()) {
        if (member(entry, "name") != Json(name)) continue;
        for (const auto& [key, value] : entry.items()) options[key] = value;
        break;
      }
      // Only a real boolean true turns merging on; the text "true" does not.
      return member(options, "auto_group") == Json(true);
    };
  }
  Json groups = Json::object();
  for (kitchen::RouteGroup& g :
       kitchen::routeDetails(member(member(order, "data"), "details"), kitchen::kKitchenKeys, autoGroup))
    groups[g.name] = std::move(g.lines);
  return groups;
}

// Gives nothing when there is no printers document, no entry, an entry not enabled, or neither an
// address nor a printer name to connect to.
std::optional<ResolvedKitchenPrinter> KitchenPrintService::resolveForKitchen(const QString& name,
                                                                             const PrintersSettingsSession* printers,
                                                                             const KitchenStation& station) {
  if (!printers) return std::nullopt;
  const Json found = printers->lookupKitchenPrinter(name.toStdString());
  if (!found.is_object()) return std::nullopt;
  const Json& entry = member(found, "entry");
  if (!settings::isTrue(member(entry, "enable"))) return std::nullopt;
  const Json& printer = member(entry, "printer");
  PrinterOptions options;
  options.transport = station.transport;
  const std::string ip = textOr(member(printer, "ip"));
  if (!ip.empty()) options.ip = QString::fromStdString(ip);
  const Json& port = member(printer, "port");
  // The port may be a number or numeric text with spaces around it. With anything else the default
  // of PrinterOptions stays.
  if (port.is_number_integer()) {
    options.port = port.get<int>();
  } else if (port.is_string()) {
    bool ok = false;
    const int n = qtext(port).trimmed().toInt(&ok);
    if (ok) options.port = n;
  }
  std::string windowsName = textOr(member(printer, "usb_name"));
  if (windowsName.empty()) windowsName = textOr(member(printer, "name"));
  if (!windowsName.empty()) options.printerName = QString::fromStdString(windowsName);
  if (!options.ip && !options.printerName) {
    logw(kTag, QStringLiteral("Kitchen printer for \"%1\" missing ip/printerName").arg(name));
    return std::nullopt;
  }
  // Same order of precedence as for auto_group: shared settings first, then the entry over them.
  // Store and language come last, so the station's values win over both; an empty store leaves
  // what the config held.
  Json config = printers->kitchen_settings();
  if (!config.is_object()) config = Json::object();
  for (auto& [k, v] : entry.items()) config[k] = v;
  if (station.storeData.is_object() && !station.storeData.empty()) config["store"] = station.storeData;
  config["lan2_code"] = (station.lan2Code.isEmpty() ? QStringLiteral("zh") : station.lan2Code).toStdString();
  return ResolvedKitchenPrinter{std::make_shared<KitchenPrinter>(options), std::move(config)};
}

std::optional<QString> KitchenPrintService::_remoteUsbStation(const Json& config, const KitchenStation& station) {
  return remoteUsbStation(member(config, "printer"), station.stationId);
}

// Kitchens are handled one after another, each awaited before the next, so a failed one does not
// stop the rest. The printers pointer is used again after each await and must stay valid until the
// task ends.
QCoro::Task<KitchenPrintReport> KitchenPrintService::printGrouped(Json order, const PrintersSettingsSession* printers,
                                                                  KitchenStation station) {
  KitchenPrintReport report;
  const Json groups = _groupDetailsByKitchen(order, printers);
  for (auto it = groups.begin(); it != groups.end(); ++it) {
    const QString name = QString::fromStdString(it.key());
    std::optional<ResolvedKitchenPrinter> resolved = resolveForKitchen(name, printers, station);
    // A kitchen that does not resolve lands in neither list of the report; failed holds only those
    // that were tried.
    if (!resolved) continue;
    Json copy = kitchenCopy(order, it.value());
    bool ok = false;
    if (std::optional<QString> owner = _remoteUsbStation(resolved->config, station)) {
      // printQueued() on the other station finds its kitchen by this key, so it has to be set
      // before the copy is moved into the queue.
      copy[kQueuedKitchenKey] = name.toStdString();
      // Without a queue function the kitchen counts as failed. A job the queue accepted counts as
      // printed, although nothing has come out yet.
      ok = station.queue && co_await station.queue(std::move(copy), QStringLiteral("kitchen"), *owner);
    } else {
      ok = (co_await printOne(std::move(*resolved), std::move(copy), name)).ok();
    }
    (ok ? report.printed : report.failed).push_back(name);
  }
  co_return report;
}

// Does not ask who owns the printer, so a job cannot travel on to a further station.
QCoro::Task<TicketsSent> KitchenPrintService::printQueued(Json order, const PrintersSettingsSession* printers,
                                                          KitchenStation station) {
  const QString name = qtext(member(order, kQueuedKitchenKey));
  if (name.isEmpty()) {
    logw(kTag, QStringLiteral("Queued kitchen job names no kitchen"));
    co_return notPrinted("the kitchen job names no kitchen");
  }
  std::optional<ResolvedKitchenPrinter> resolved = resolveForKitchen(name, printers, station);
  if (!resolved) {
    logw(kTag, QStringLiteral("Queued kitchen job for \"%1\": no such kitchen printer here").arg(name));
    co_return notPrinted("no kitchen printer \"" + name.toStdString() + "\" here");
  }
  // The key has done its work once the name is read; the printer gets the order without it.
  order.erase(kQueuedKitchenKey);
  co_return co_await printOne(std::move(*resolved), std::move(order), name);
}

}  // namespace kestrio
