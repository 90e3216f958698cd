#pragma once
// Prints a kitchen-display job as a kitchen ticket on a printer of the printer pool.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

class PrintersSettingsSession;

// Never fails: false, with the reason logged, when the printer cannot be found or the
// ticket did not reach it.
QCoro::Task<bool> printKdsJob(Json job, std::optional<QString> stationName, QString printerId,
                              const PrintersSettingsSession* printers);

}  // namespace kestrio
