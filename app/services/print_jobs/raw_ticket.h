#pragma once
// The raw bytes of a plain ticket for a printer that takes text and ESC/POS commands.
#include <QByteArray>
#include <QString>

#include "kestrio/json.h"

namespace kestrio {

// A title line, the order's daily number, kind and table, then one "<count> x <name>"
// line per order line; ends with a feed and a cut.
QByteArray orderTicketBytes(const QString& title, const Json& order);

// A kitchen-display job: the same layout over the job's own fields and items.
QByteArray kdsJobTicketBytes(const QString& stationName, const Json& job);

}  // namespace kestrio
