#include "app/apps/payments/services/unrecorded_payments.h"

#include <QString>

#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"
#include "app/utils/map_path.h"

namespace kestrio {
namespace {

const QString kUnrecordedPaymentsTag = QStringLiteral("UnrecordedPayments");

bool hasPayment(const Json& ticket, const std::string& id) {
  const Json* pay = findIn(ticket, {"data", "pay"});
  if (!pay || !pay->is_array()) return false;
  for (const Json& p : *pay)
    if (p.is_object() && p.value("id", Json(nullptr)) == Json(id)) return true;
  return false;
}

}  // namespace

BaseOrderSession::EditFn appendPaymentEdit(Json payment) {
  return [payment = std::move(payment)](Json& ticket) {
    // A record goes on once, however many flushes reach it.
    if (hasPayment(ticket, settings::textOr(payment.value("id", Json(nullptr))))) return;
    if (!ticket["data"].is_object()) ticket["data"] = Json::object();
    if (!ticket["data"]["pay"].is_array()) ticket["data"]["pay"] = Json::array();
    ticket["data"]["pay"].push_back(payment);
  };
}

std::string paymentReference(const Json& payment) {
  const std::string trans = settings::textOr(payment.value("trans_id", Json(nullptr)));
  return trans.empty() ? settings::textOr(payment.value("id", Json(nullptr))) : trans;
}

Json UnrecordedPayments::pending() const {
  const auto stored = session_.readString(kBoxKey);
  if (!stored) return Json::array();
  try {
    Json list = Json::parse(*stored);
    return list.is_array() ? list : Json::array();
  } catch (const std::exception&) {
    return Json::array();
  }
}

QCoro::Task<bool> UnrecordedPayments::keep(std::string orderId, int idx, Json payment) {
  Json list = pending();
  list.push_back(Json{{"order_id", std::move(orderId)}, {"idx", idx}, {"payment", std::move(payment)}});
  const auto written = co_await session_.writeString(kBoxKey, list.dump());
  if (!written.ok()) loge(kUnrecordedPaymentsTag, QStringLiteral("Could not keep an unrecorded payment: %1").arg(QString::fromStdString(written.message())));
  co_return written.ok();
}

QCoro::Task<int> UnrecordedPayments::flush() {
  const Json list = pending();
  if (list.empty()) co_return 0;
  Json left = Json::array();
  int appended = 0;
  for (const Json& entry : list) {
    const std::string orderId = settings::textOr(entry.value("order_id", Json(nullptr)));
    const int idx = entry.value("idx", Json(-1)).is_number_integer() ? entry["idx"].get<int>() : -1;
    const Json payment = entry.value("payment", Json::object());
    const std::string paymentId = settings::textOr(payment.value("id", Json(nullptr)));
    const auto ticket = session_.snapshot(orderId, idx);
    if (!ticket) {
      left.push_back(entry);
      continue;
    }
    if (hasPayment(*ticket, paymentId)) continue;
    try {
      // A named edit, not a temporary: g++ 12 destroys a temporary twice in a co_await.
      const BaseOrderSession::EditFn append = appendPaymentEdit(payment);
      co_await session_.editOrder(orderId, append, idx);
      ++appended;
      logi(kUnrecordedPaymentsTag, QStringLiteral("Recorded a kept payment on order %1").arg(QString::fromStdString(orderId)));
    } catch (const std::exception& e) {
      loge(kUnrecordedPaymentsTag, QStringLiteral("Kept payment still not recorded: %1").arg(QString::fromUtf8(e.what())));
      left.push_back(entry);
    }
  }
  if (left.size() != list.size()) co_await session_.writeString(kBoxKey, left.dump());
  co_return appended;
}

}  // namespace kestrio
