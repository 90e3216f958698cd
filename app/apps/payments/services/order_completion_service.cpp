#include "app/apps/payments/services/order_completion_service.h"

#include <QString>
#include <unordered_map>

#include "app/domain/orders/order_payment_utils.h"
#include "app/services/payments/customer_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"
#include "app/utils/map_path.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("OrderCompletion");

using settings::isTrue;

// Read afresh before each use: the workflow may change while a check is open.
BaseOrderSession::EditFn closingEdit(const OrderSession& session) {
  const bool keepOpen = isTrue(session.settingsData("workflow").value("keep_ticket_open", Json(nullptr)));
  return [keepOpen](Json& ticket) {
    ticket["status"] = "CLOSED";
    ticket["pay_status"] = "PAID";
    ticket["open"] = keepOpen;
  };
}

Json linesOf(const Json& ticket) {
  const Json* details = findIn(ticket, {"data", "details"});
  return details && details->is_array() ? *details : Json::array();
}

std::string lineId(const Json& line) {
  return line.is_object() ? settings::textOr(line.value("id", Json(nullptr))) : std::string();
}

// Marks copied from the worked-on snapshot to the stored ticket by line id: lines may
// have moved, been added or removed since the snapshot was taken.
void copyLineMarks(Json& ticket, const Json& snapshot, const std::function<void(Json& stored, const Json& marked)>& copy) {
  std::unordered_map<std::string, const Json*> marked;
  const Json snapshotLines = linesOf(snapshot);
  for (const Json& line : snapshotLines) {
    const std::string id = lineId(line);
    if (!id.empty()) marked.emplace(id, &line);
  }
  if (!ticket.contains("data") || !ticket["data"].is_object()) return;
  Json& details = ticket["data"]["details"];
  if (!details.is_array()) return;
  for (Json& line : details) {
    auto it = marked.find(lineId(line));
    if (it != marked.end()) copy(line, *it->second);
  }
}

bool isGiftCardLine(const Json& line) {
  return QString::fromStdString(settings::textOr(line.value("kind", Json(nullptr)))).toUpper() ==
         QLatin1String("GIFTCARD");
}

// The lines fulfilment would take up, for reporting a run that failed as a whole.
int unfulfilledGiftCards(const Json& ticket) {
  int count = 0;
  for (const Json& line : linesOf(ticket)) {
    if (!line.is_object() || !isGiftCardLine(line) || isTrue(line.value("gc_fulfilled", Json(nullptr)))) continue;
    const QString status = QString::fromStdString(settings::textOr(line.value("status", Json(nullptr)))).toUpper();
    if (status != QLatin1String("VOID") && status != QLatin1String("TO_VOID")) ++count;
  }
  return count;
}

int splitCount(const OrderSession& session, const std::string& orderId) {
  const Json* order = session.getById(orderId);
  if (!order || !order->is_object()) return 0;
  const Json splits = order->value("splits", Json(nullptr));
  return splits.is_array() ? static_cast<int>(splits.size()) : 0;
}

}  // namespace

QCoro::Task<std::optional<GiftCardFulfillmentResult>> OrderCompletionService::onOrderFullyPaid(
    OrderSession& session, std::string orderId, int idx, PayMethod method,
    CompletionServices services) {
  co_await session.editOrder(orderId, closingEdit(session), idx);
  bool wholeOrderClosed = idx == -1;
  if (idx != -1) wholeOrderClosed = co_await _checkAndMarkRootAsPaid(session, orderId);
  // A ticket paid with points earns no loyalty.
  if (method != PayMethod::points)
    co_await _autoAccumulateCustomerData(session, services.customerService, orderId, idx);
  if (!wholeOrderClosed) co_return std::nullopt;

  // The whole order is closed: fulfil what it sold, on the root and on every split
  // ticket, where the lines of an order paid split by split now are.
  // Filled by push_back: g++ 12 mis-builds a list-initialised local in a coroutine.
  std::vector<int> tickets;
  for (int i = -1; i < splitCount(session, orderId); ++i) tickets.push_back(i);
  std::optional<GiftCardFulfillmentResult> result;
  if (services.giftCardService) {
    GiftCardFulfillmentResult total;
    for (int ticket : tickets) {
      GiftCardLoadIntents intents;
      if (services.loadIntentsFor) intents = services.loadIntentsFor(orderId, ticket);
      const GiftCardLoadIntents* kept = services.loadIntentsFor ? &intents : nullptr;
      const auto part = co_await _fulfillGiftCards(session, *services.giftCardService, orderId, ticket, kept);
      if (!part) continue;
      total.processed += part->processed;
      total.failed += part->failed;
    }
    if (total.failed > 0) result = total;
  }
  if (services.couponService)
    for (int ticket : tickets) co_await _fulfillCoupons(session, *services.couponService, orderId, ticket);
  co_return result;
}

QCoro::Task<bool> OrderCompletionService::_checkAndMarkRootAsPaid(OrderSession& session, std::string orderId) {
  const auto order = session.snapshot(orderId, -1);
  if (!order || !isOrderFullyPaid(*order)) co_return false;
  co_await session.editOrder(orderId, closingEdit(session), -1);
  co_return true;
}

QCoro::Task<> OrderCompletionService::_autoAccumulateCustomerData(OrderSession& session, CustomerService* customers, std::string orderId,
                                                                  int idx) {
  try {
    const Json settingsData = session.settingsData("customer");
    const bool visits = isTrue(settingsData.value("auto_count_visit", Json(nullptr)));
    const bool points = isTrue(settingsData.value("auto_count_point", Json(nullptr)));
    const bool spending = isTrue(settingsData.value("auto_count_spending", Json(nullptr)));
    if (!visits && !points && !spending) co_return;
    const auto ticket = session.snapshot(orderId, idx);
    if (!ticket || !customers) co_return;
    const std::string phone = settings::trimmed(settings::textOr(ticket->value("cust_phone", Json(nullptr))));
    if (phone.empty()) co_return;
    const Json* grand = findIn(*ticket, {"facts", "grand_total"});
    const double grandTotal = grand ? safeFloat(*grand, 0.0) : 0.0;

    // Increments, applied by the backend in one locked update.
    CustomerCounters counters;
    if (visits) counters.checkin = 1;
    if (points) {
      counters.point = pointsForAmount(safeInt(settingsData.value("ticket2point", Json(nullptr)), 10), grandTotal);
      counters.ticket = 1;
    }
    if (spending) counters.spending = grandTotal;
    co_await customers->addCounters(phone, counters);
  } catch (const std::exception& e) {
    logw(kTag, QStringLiteral("Failed to auto-accumulate customer data: %1").arg(QString::fromUtf8(e.what())));
  }
}

QCoro::Task<std::optional<GiftCardFulfillmentResult>> OrderCompletionService::_fulfillGiftCards(
    OrderSession& session, GiftCardLedger& service, std::string orderId, int idx, const GiftCardLoadIntents* intents) {
  int pending = 0;
  GiftCardFulfillmentResult result;
  bool stored = false;
  std::string failure;
  try {
    auto snapshot = session.snapshot(orderId, idx);
    if (!snapshot || !hasUnfulfilledGiftCards(*snapshot)) co_return std::nullopt;
    pending = unfulfilledGiftCards(*snapshot);
    result = co_await fulfillGiftCardsInOrder(service, *snapshot, orderId, intents);
    if (result.processed > 0) {
      // A named edit, not a temporary: g++ 12 destroys a temporary twice in a co_await.
      const BaseOrderSession::EditFn copyMarks = [marked = *snapshot](Json& ticket) {
        copyLineMarks(ticket, marked, [](Json& stored, const Json& line) {
          // Only a card this run activated is marked; a stored mark is never cleared.
          if (!isGiftCardLine(line) || !isTrue(line.value("gc_fulfilled", Json(nullptr)))) return;
          stored["gc_fulfilled"] = true;
          stored["gc_tx_id"] = line.value("gc_tx_id", Json(nullptr));
          stored["gc_new_balance"] = line.value("gc_new_balance", Json(nullptr));
        });
      };
      co_await session.editOrder(orderId, copyMarks, idx);
    }
    stored = true;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // A load made is recorded once its mark is stored; a mark not stored leaves its intent
  // for the flush, which finds the load done under its reference and marks the line.
  for (const GiftCardLoad& load : result.loaded) {
    if (!intents) break;
    if (stored && intents->recorded) co_await intents->recorded(load);
    else if (!stored && intents->settle) co_await intents->settle(load, false);
  }
  if (!stored) {
    loge(kTag, QStringLiteral("Failed to fulfill gift cards: %1").arg(QString::fromStdString(failure)));
    // Reported as failed cards, so the cashier is warned to check them.
    const int failed = std::max(pending, 1);
    GiftCardFulfillmentResult out;
    out.processed = failed;
    out.failed = failed;
    co_return out;
  }
  if (result.failed >= 1) co_return result;
  co_return std::nullopt;
}

QCoro::Task<> OrderCompletionService::_fulfillCoupons(OrderSession& session, CouponRedeemer& service,
                                                      std::string orderId, int idx) {
  try {
    auto snapshot = session.snapshot(orderId, idx);
    if (!snapshot || !hasUnfulfilledCoupons(*snapshot)) co_return;
    const CouponFulfillmentResult result = co_await fulfillCouponsInOrder(service, *snapshot, orderId);
    if (result.processed <= 0) co_return;
    const BaseOrderSession::EditFn copyMarks = [marked = *snapshot](Json& ticket) {
      copyLineMarks(ticket, marked, [](Json& stored, const Json& line) {
        if (isTrue(line.value("coupon_fulfilled", Json(nullptr)))) stored["coupon_fulfilled"] = true;
      });
      const Json* block = findIn(marked, {"data", "order"});
      if (block && isTrue(block->value("coupon_fulfilled", Json(nullptr))) && ticket.contains("data") &&
          ticket["data"].is_object() && ticket["data"].contains("order") && ticket["data"]["order"].is_object())
        ticket["data"]["order"]["coupon_fulfilled"] = true;
    };
    co_await session.editOrder(orderId, copyMarks, idx);
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("Failed to fulfill coupons: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace kestrio
