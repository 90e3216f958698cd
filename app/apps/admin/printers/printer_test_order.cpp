/*
 * Builds a small order in memory from the store's templates and prices it, so a test print has
 * realistic content.
 */
#include "app/apps/admin/printers/printer_test_order.h"

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_temp.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {

// With a null store the fees, workflow and users stay unset in the template input.
Json printerTestOrder(StoreContext* store, const QString& station, const QDateTime& now,
                      const QString& kitchenPrinter) {
  OrderTemplateInput in;
  if (store) {
    SettingsDocuments& docs = store->documents();
    in.storeId = store->storeId().toStdString();
    in.fees = docs.fees().curr({"data"});
    in.workflow = docs.workflow().curr({"data"});
    in.users = docs.users().curr({});
  }
  in.station = station.toStdString();
  in.now = now;
  Json order = orderTemplate(in);
  // Both lines and the sauce are created with the order's own uuid, which ties them to it.
  const std::string uuid = order.value("uuid", std::string());
  Json a = detailTemplate(uuid, in.now);
  a["name"] = "Test Item A";
  a["unit_price"] = "12.50";
  a["count"] = "2";
  Json sauce = detailTemplate(uuid, in.now);
  sauce["name"] = "Extra Sauce";
  sauce["kind"] = "MOD";
  sauce["unit_price"] = "1.00";
  a["subs"] = Json::array({sauce});
  Json b = detailTemplate(uuid, in.now);
  b["name"] = "Test Item B";
  b["unit_price"] = "8.00";
  b["count"] = "1";
  // Without a kitchen printer name the lines keep whatever the template put there.
  if (!kitchenPrinter.isEmpty()) {
    a["kitchen"] = Json::array({kitchenPrinter.toStdString()});
    b["kitchen"] = Json::array({kitchenPrinter.toStdString()});
  }
  order["data"]["details"] = Json::array({a, b});
  // Pricing comes last because it needs the finished lines.
  calcPrices(order);
  return order;
}

}  // namespace kestrio
