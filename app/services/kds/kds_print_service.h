#pragma once
// Prints a kitchen-display job as a ticket on a printer of the printer pool.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

class PrintersSettingsSession;
class IoPrinterTransport;

class KdsPrintService {
 public:
  // False, with the reason logged, when the printer cannot be found or the ticket did
  // not reach it. A USB entry prints on this station's printer queue of its name.
  // store: the store settings' data map (its name heads the ticket).
  static QCoro::Task<bool> printJob(Json job, std::optional<QString> stationName, QString printerId,
                                    const PrintersSettingsSession* printers, Json store,
                                    IoPrinterTransport* transport = nullptr);
};

}  // namespace kestrio
