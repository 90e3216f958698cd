/*
 * Builds and sends "cust_disp" messages for one paired display. The two factories apply the
 * conditions under which a sender may exist, so callers test for null once and then send freely.
 * The message session is held by reference and must outlive the helper.
 */
#include "app/services/customer_display/cust_disp_helper.h"

#include "app/services/messages/msg_session.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

const QString kCustDispHelperType = QStringLiteral("cust_disp");

}  // namespace

CustDispHelper::CustDispHelper(MsgSession& messages, QString pairedStation)
    : messages_(messages), pairedStation_(std::move(pairedStation)) {}

std::unique_ptr<CustDispHelper> CustDispHelper::fromContext(StoreContext& context, MsgSession& messages) {
  // The cast gives null for a missing session or one of another type, and fromSettings() turns
  // that into a null helper.
  return fromSettings(dynamic_cast<const CustDispSettingsSession*>(context.session("cust_disp")), context.station(),
                      messages);
}

std::unique_ptr<CustDispHelper> CustDispHelper::fromSettings(const CustDispSettingsSession* settings,
                                                             const std::optional<QString>& station,
                                                             MsgSession& messages) {
  if (!settings || !station || station->isEmpty()) return nullptr;
  const std::string id = station->toStdString();
  if (!settings->isEnabled(id)) return nullptr;
  const auto paired = settings->pairedStation(id);
  if (!paired || paired->empty()) return nullptr;
  // The station name is copied, so a later change of pairing needs a new helper.
  return std::make_unique<CustDispHelper>(messages, QString::fromStdString(*paired));
}

QCoro::Task<> CustDispHelper::setDisplay(QString orderId, QString status, Json orderData) {
  // The status goes out twice, in this header and as an argument of its own.
  Json header{{"order_id", orderId.toStdString()}, {"status", status.toStdString()}};
  std::optional<Json> payload;
  // Without order data the payload stays empty instead of holding a JSON null.
  if (!orderData.is_null()) payload = std::move(orderData);
  co_await messages_.sendMsg(kCustDispHelperType, pairedStation_, std::move(header), status, std::move(payload));
}

QCoro::Task<> CustDispHelper::clearDisplay() {
  // Built outside the co_await: string literals inside it trip the compiler.
  const QString idle = QStringLiteral("idle");
  Json header{{"status", "idle"}};
  co_await messages_.sendMsg(kCustDispHelperType, pairedStation_, std::move(header), idle);
}

}  // namespace kestrio
