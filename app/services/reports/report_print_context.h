#pragma once
// What a printed report's header and footer name: the store, the operator, the
// station and the print time.
#include <QDateTime>
#include <QString>

#include "kestrio/json.h"

namespace kestrio {

class StoreContext;

struct ReportPrintContext {
  Json storeData = Json::object();  // the "store" document's data
  QString operatorName;             // "Unknown" when no server is set
  QString station;                  // "unknown" when none
  QString printTime;                // "yyyy-MM-dd HH:mm:ss"

  static ReportPrintContext fromStoreContext(const StoreContext& store,
                                             const QDateTime& now = QDateTime::currentDateTime());
};

}  // namespace kestrio
