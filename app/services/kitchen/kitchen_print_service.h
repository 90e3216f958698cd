#pragma once
// Kitchen tickets of a send: the order's lines routed per kitchen and printed on each
// kitchen's printer, or queued for the station whose USB printer it is.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/kitchen/kitchen_station.h"
#include "app/services/printing/print_result.h"
#include "kestrio/json.h"

namespace kestrio {

class KitchenPrinter;
class PrintersSettingsSession;

struct ResolvedKitchenPrinter {
  std::shared_ptr<KitchenPrinter> printer;
  Json config;
};

// How one send went: the kitchens that printed or queued, and those that did not.
struct KitchenPrintReport {
  std::vector<QString> printed;
  std::vector<QString> failed;
  bool any() const { return !printed.empty(); }
};

class KitchenPrintService {
 public:
  static QCoro::Task<KitchenPrintReport> printGrouped(Json order, const PrintersSettingsSession* printers,
                                                      KitchenStation station);
  // A kitchen job another station queued here: its lines on the named kitchen's printer,
  // never routed or queued again; says how many of its tickets went out.
  static QCoro::Task<TicketsSent> printQueued(Json order, const PrintersSettingsSession* printers,
                                              KitchenStation station);

  // With the printers document, a kitchen whose entry (over the shared kitchen settings)
  // asks for auto_group gets repeated plain lines of one item merged.
  static Json _groupDetailsByKitchen(const Json& order, const PrintersSettingsSession* printers = nullptr);
  static std::optional<ResolvedKitchenPrinter> resolveForKitchen(const QString& name,
                                                                 const PrintersSettingsSession* printers,
                                                                 const KitchenStation& station);
  static std::optional<QString> _remoteUsbStation(const Json& config, const KitchenStation& station);
};

// The remote-station rule: a "usb" pool entry owned by another station.
std::optional<QString> remoteUsbStation(const Json& poolEntry, const QString& thisStation);

}  // namespace kestrio
