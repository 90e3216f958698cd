#pragma once
// What the kitchen prints need of the open store on this station.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

#include "kestrio/json.h"

namespace kestrio {

class IoPrinterTransport;

struct KitchenStation {
  QString stationId;
  // The store settings' data map (name, phone, address).
  Json storeData = Json::object();
  // The store's second language.
  QString lan2Code = QStringLiteral("zh");
  // Hands an order to the remote print queue of another station ("kitchen" or "pack");
  // true when the job was queued.
  std::function<QCoro::Task<bool>(Json order, QString printType, QString station)> queue;
  // The shared transport when null.
  IoPrinterTransport* transport = nullptr;
};

// A queued kitchen or pack job names the printer it is for, so the station that runs
// it prints those lines there only and never routes or queues them again.
inline constexpr const char* kQueuedKitchenKey = "print_kitchen";
inline constexpr const char* kQueuedPackPrinterKey = "print_pack_printer";
// When a send takes lines back: its local time, which the ticket prints in place of the order's.
inline constexpr const char* kKitchenVoidTimeKey = "kitchen_void_time";

}  // namespace kestrio
