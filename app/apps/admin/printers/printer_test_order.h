#pragma once
// The order a printer panel's test print sends: two lines, the first with a sauce,
// priced from the store's own fees and workflow.
#include <QDateTime>
#include <QString>

#include "kestrio/json.h"

namespace kestrio {

class StoreContext;

// Without a store the order has the template's defaults; a kitchen printer's name routes
// both lines to it.
Json printerTestOrder(StoreContext* store, const QString& station, const QDateTime& now,
                      const QString& kitchenPrinter = QString());

}  // namespace kestrio
