#pragma once
// Packing slips: the order in the receipt layout's packing-slip mode on every enabled
// package printer that serves the order's kind.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "app/services/kitchen/kitchen_station.h"
#include "kestrio/json.h"

namespace kestrio {

class PrintersSettingsSession;

struct PoolPrinterConn {
  std::optional<QString> ip;
  int port = 9100;
  std::optional<QString> printerName;
  Json entry;
};

class PackPrintService {
 public:
  // True when at least one package printer printed or queued a slip.
  static QCoro::Task<bool> print(Json order, const PrintersSettingsSession* printers, KitchenStation station);
  // A pack job another station queued here: the slip on the named package printer only.
  static QCoro::Task<bool> printQueued(Json order, const PrintersSettingsSession* printers, KitchenStation station);

  static std::optional<PoolPrinterConn> _resolvePoolPrinterConn(const PrintersSettingsSession* printers,
                                                                const Json& printer);
  static std::optional<PoolPrinterConn> _resolvePoolPrinterConn(const Json& pool, const Json& printer);
  static Json slipConfig(const Json& packageSettings, const Json& entry, const PoolPrinterConn& conn,
                         const KitchenStation& station);
};

}  // namespace kestrio
