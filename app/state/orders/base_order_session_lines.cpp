// The line operations of the order store: menu taps, line and modifier edits and
// the kitchen, pack and receipt marks, each one locked edit of one ticket.
#include <chrono>

#include "app/domain/orders/ticket_marks.h"
#include "app/state/orders/base_order_session.h"

namespace kestrio {

std::int64_t BaseOrderSession::nextMicros() {
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // Stays ahead of the last id even if the clock stands still or is set back: after 1000, a clock
  // reading of 998 gives 1001.
  lastMicros_ = std::max<std::int64_t>(now, lastMicros_ + 1);
  return lastMicros_;
}

// `event` is a bare pointer used only once the lock is held, so it must stay valid until the task
// has finished. Without a menu the call returns before editOrder, so even an unknown order does
// not throw then.
QCoro::Task<std::string> BaseOrderSession::insertDetailFromMenu(std::string catId, std::string itemId,
                                                                std::string orderId, std::string serviceKind,
                                                                Json* event, int idx, std::int64_t qty, bool select) {
  if (!menuNodes) co_return std::string{};
  std::string lineId;
  // Read before waiting for the lock, so the line gets the time of the tap and not that of its
  // turn.
  const QDateTime at = clock();
  co_await editOrder(
      orderId,
      [&](Json& ticket) {
        lineId = insertDetailFromMenuIntoTicket(catId, event, itemId, menuNodes, orderId, qty, serviceKind, ticket, at);
        // An insert that gives no line id leaves the old selection alone. The ticket is still
        // stored and its local_rev raised, as editOrder stores whatever the edit leaves.
        if (select && !lineId.empty()) ticket["selected"] = Json{{"detail_id", lineId}, {"mod_id", nullptr}};
      },
      idx);
  co_return lineId;
}

QCoro::Task<bool> BaseOrderSession::changeDetailQty(std::string orderId, int idx, std::string lineId,
                                                    std::int64_t change) {
  bool removed = false;
  // Drawn before the edit and passed in for a line id the change may need; a number that goes
  // unused just leaves a gap.
  const std::int64_t micros = nextMicros();
  // The lambda writes to `removed` in this coroutine's frame, which stays alive across the wait,
  // so the answer is ready once the edit is stored. An unknown order throws instead of giving
  // false.
  co_await editOrder(
      orderId, [&](Json& ticket) { removed = changeDetailQtyInTicket(ticket, lineId, change, micros); }, idx);
  co_return removed;
}

QCoro::Task<> BaseOrderSession::setDetailSubPrice(std::string lineId, int idx, std::string orderId, Json subPrice) {
  co_await editOrder(
      orderId, [&](Json& ticket) { setDetailSubPriceInTicket(ticket, lineId, subPrice); }, idx);
}

QCoro::Task<bool> BaseOrderSession::changeModifierQty(std::string orderId, int idx, std::string lineId,
                                                      std::string modId, std::int64_t change,
                                                      std::vector<std::string> modGroupItemIds,
                                                      std::int64_t modGroupMax) {
  bool removed = false;
  const std::int64_t micros = nextMicros();
  co_await editOrder(
      orderId,
      [&](Json& ticket) {
        // The answer leaves the edit through the captured `removed`, as in changeDetailQty.
        removed = changeModifierQtyInTicket(ticket, lineId, modId, change, modGroupItemIds, modGroupMax, micros);
      },
      idx);
  co_return removed;
}

QCoro::Task<ModResult> BaseOrderSession::updateModifierQty(std::string orderId, int idx, std::string lineId,
                                                           std::string modId, std::int64_t newCount,
                                                           std::vector<std::string> groupItemIds,
                                                           std::int64_t groupMax) {
  // Holds only until the edit runs and overwrites it. A `failed` from the ticket function does not
  // undo the edit: the order is stored as that function left it.
  ModResult result = ModResult::failed;
  co_await editOrder(
      orderId,
      [&](Json& ticket) {
        result = updateModifierQtyInTicket(ticket, lineId, modId, newCount, groupItemIds, groupMax);
      },
      idx);
  co_return result;
}

QCoro::Task<ModResult> BaseOrderSession::setDetailMods(std::string lineId, int idx,
                                                       std::vector<std::string> groupItemIds, std::int64_t groupMax,
                                                       std::string modId, Json modNode, std::string orderId,
                                                       bool groupMods, bool insertAfterSelected) {
  ModChoice choice;
  const QDateTime at = clock();
  co_await editOrder(
      orderId,
      [&](Json& ticket) {
        choice = setDetailModsInTicket(ticket, lineId, groupItemIds, groupMax, modId, modNode, groupMods,
                                       insertAfterSelected, at);
      },
      idx);
  // Has to follow the first edit, since focusItem takes the lock itself and would wait for good
  // inside it. The lock is free in between, so another edit may come first. If the modifier is
  // already selected, focusItem writes nothing.
  if (choice.focusModId) co_await focusItem(lineId, orderId, idx, choice.focusModId);
  co_return choice.result;
}

QCoro::Task<> BaseOrderSession::removeDetail(std::string orderId, int idx, std::string lineId) {
  co_await editOrder(
      orderId, [&](Json& ticket) { removeDetailFromTicket(ticket, lineId); }, idx);
}

bool BaseOrderSession::needsKitchenPrint(const std::string& orderId, int idx) const {
  // Judges a copy of the ticket and takes no lock. An order the session does not hold gives false,
  // not an error.
  auto ticket = snapshot(orderId, idx);
  return ticket && ticketNeedsKitchenPrint(*ticket);
}

QCoro::Task<> BaseOrderSession::markKitchened(std::string orderId, int idx, std::vector<std::string> unsent) {
  // The mark carries the time of the call, even if the edit has to wait behind others for the
  // lock.
  const std::string at = now();
  co_await editOrder(
      orderId, [&](Json& ticket) { markTicketKitchened(ticket, at, unsent); }, idx);
}

QCoro::Task<> BaseOrderSession::markPacked(std::string orderId, int idx) {
  const std::string at = now();
  co_await editOrder(
      orderId, [&](Json& ticket) { markTicketPacked(ticket, at); }, idx);
}

bool BaseOrderSession::isReceipted(const std::string& orderId, int idx) const {
  // As with the kitchen check, an unknown order counts as not receipted, while marking one throws.
  auto ticket = snapshot(orderId, idx);
  return ticket && ticketIsReceipted(*ticket);
}

QCoro::Task<> BaseOrderSession::markReceipted(std::string orderId, int idx) {
  // Taken once up front, so it is earlier than or equal to the updated_at that replaceOrder
  // stamps, as long as the clock is not set back.
  const std::string at = now();
  co_await editOrder(
      orderId, [&](Json& ticket) { markTicketReceipted(ticket, at); }, idx);
}

}  // namespace kestrio
