// Daily ticket numbers, split tickets and the release of held lines.
#include <algorithm>

#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/order_split_rules.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/domain/orders/ticket_number.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/clock.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kOrderSessionTicketsTag = QStringLiteral("OrderSession");

// A string comes back without its quotes, null as empty text and any other value as its JSON text,
// so the number 7 and the string "7" read alike. Line ids are collected and compared in this form.
std::string orderSessionTicketsText(const Json& v) { return v.is_string() ? v.get<std::string>() : (v.is_null() ? "" : v.dump()); }

// Business day -> the last local number given that day.
const std::string kLocalSeqKey = "local_ticket_seq";
// Days of counts kept: an order of an earlier day may still be numbered after midnight.
constexpr std::size_t kLocalSeqDays = 7;

}  // namespace

// Callers asking while a request for the same order runs share its answer.
struct OrderSession::SeqRequest {
  // Set before the waiters resume, so an awaiter reached after that point takes the answer without
  // suspending.
  bool done = false;
  std::optional<std::int64_t> value;
  // At most one of value and error is set. Both stay empty when the reply held no number.
  std::exception_ptr error;
  std::vector<std::coroutine_handle<>> waiters;

  struct Awaiter {
    // Shared ownership keeps the request alive for its waiters after ensureDailySeq has erased it
    // from seqRequests_.
    std::shared_ptr<SeqRequest> request;
    bool await_ready() const noexcept { return request->done; }
    void await_suspend(std::coroutine_handle<> h) { request->waiters.push_back(h); }
    std::optional<std::int64_t> await_resume() const {
      if (request->error) std::rethrow_exception(request->error);
      return request->value;
    }
  };
  void finish() {
    done = true;
    // The handles are moved out first, because resume() runs a waiter's code right here and the
    // loop must not walk a vector that could change under it.
    for (auto h : std::exchange(waiters, {})) h.resume();
  }
};

// Answers from the order itself when it already has a number above 0, else joins the request
// running for this id or starts one. The result is nullopt for an unknown order or a reply without
// a number. A failed request throws to the caller that started it and to its waiters alike.
QCoro::Task<std::optional<std::int64_t>> OrderSession::ensureDailySeq(std::string id) {
  auto snap = snapshot(id);
  if (!snap) co_return std::nullopt;
  const Json& seq = (*snap)["daily_seq"];
  if (seq.is_number() && seq.get<double>() > 0) co_return static_cast<std::int64_t>(seq.get<double>());
  if (auto running = seqRequests_.find(id); running != seqRequests_.end())
    co_return co_await SeqRequest::Awaiter{running->second};

  auto request = std::make_shared<SeqRequest>();
  // Registered before the co_await below, so a second caller arriving while this one is suspended
  // finds the request and does not draw another number.
  seqRequests_[id] = request;
  try {
    request->value = co_await fetchAndSetDailySeq(id, *snap);
  } catch (...) {
    // Kept instead of thrown on at once, because the request must still be erased and its waiters
    // resumed.
    request->error = std::current_exception();
  }
  // Erased before finish(): a resumed waiter that asks again then starts from the order afresh,
  // and after a failure it can open a new request.
  seqRequests_.erase(id);
  request->finish();
  if (request->error) std::rethrow_exception(request->error);
  co_return std::optional<std::int64_t>(request->value);
}

QCoro::Task<std::optional<std::int64_t>> OrderSession::fetchAndSetDailySeq(std::string id, Json order) {
  auto number = co_await fetchNextDailyTicketSeqForOrder(std::move(order));
  if (!number) co_return std::nullopt;
  const std::int64_t n = *number;
  // The edit is awaited before the number is returned, so whoever gets the number finds it in the
  // order too. The splits take the same number as their order.
  co_await editOrder(
      id,
      [n](Json& o) {
        o["daily_seq"] = n;
        if (o.contains("splits") && o["splits"].is_array())
          for (auto& split : o["splits"])
            if (split.is_object()) split["daily_seq"] = n;
      },
      -1);
  co_return n;
}

QCoro::Task<std::optional<std::int64_t>> OrderSession::fetchNextDailyTicketSeqForOrder(Json order) {
  const std::string kind = order.contains("kind") ? orderSessionTicketsText(order["kind"]) : std::string{};
  // With daily_start_seq 100 and daily_start_by_kind {"togo": 500}, a togo order asks to start at
  // 500 and a pickup order at 100.
  std::int64_t start = safeInt(order.value("daily_start_seq", Json(nullptr)), 1);
  const Json byKind = order.value("daily_start_by_kind", Json(nullptr));
  if (byKind.is_object() && !kind.empty() && byKind.contains(kind)) start = safeInt(byKind[kind], 0);
  std::string key = order.contains("y_m_d") ? orderSessionTicketsText(order["y_m_d"]) : std::string{};
  // A plain true instead of an object gives each kind its own key, "togo:" followed by the day.
  // With an object the kinds share the day's key and only the start differs.
  if (byKind == Json(true) && !kind.empty()) key = kind + ":" + key;

  // Built outside the co_await: string literals inside it trip the compiler.
  Json params = Json::object();
  params["p_store_id"] = storeId_;
  params["p_y_m_d"] = key;
  params["p_start"] = start;
  auto reply = co_await deps_.backend.rpc(std::string("next_daily_seq"), std::move(params));
  if (!reply) {
    // A lost connection has its own exception type, so callers can tell it from a call that the
    // backend answered with an error.
    if (reply.outcome() == OrderBackendOutcome::unreachable)
      throw DailySeqUnreachable("next_daily_seq failed: " + reply.message());
    throw std::runtime_error("next_daily_seq failed: " + reply.message());
  }
  // The number may come bare or wrapped, and each step below takes off one layer. {"data": [{"n":
  // 7}]} becomes [{"n": 7}], then {"n": 7}, then 7. Whatever is still not a number after that
  // gives nullopt.
  Json value = reply.value();
  if (value.is_object() && value.contains("data")) value = value["data"];
  if (value.is_array() && value.size() == 1) value = value[0];
  if (value.is_object() && value.size() == 1 && value.begin()->is_number()) value = *value.begin();
  if (!value.is_number()) co_return std::nullopt;
  co_return static_cast<std::int64_t>(value.get<double>());
}

// Numbers an order from the count in box_, without asking the backend. It throws when the order is
// unknown, when there is no box or when the count cannot be written, and in these cases the order
// is not edited.
QCoro::Task<std::string> OrderSession::ensureLocalSeq(std::string id) {
  const Json* order = getById(id);
  if (!order) throw OrderStateError("Order " + id + " not found");
  if (const auto it = order->find("local_seq");
      it != order->end() && it->is_string() && !it->get_ref<const std::string&>().empty())
    co_return it->get<std::string>();
  std::string day = order->contains("y_m_d") ? orderSessionTicketsText((*order)["y_m_d"]) : std::string{};
  if (day.empty()) day = currentBizDate();
  if (!box_) throw std::runtime_error("No box for the local ticket number");
  // Counted and kept in one synchronous step: two orders numbered at once never share one,
  // and the count is on disk before the number is printed.
  Json counts = box_->get(kLocalSeqKey).value_or(Json::object());
  if (!counts.is_object()) counts = Json::object();
  // A kept count of 4 gives 5. A missing day or a count below zero is taken as 0 and gives 1.
  const std::int64_t n = std::max<std::int64_t>(safeInt(counts.value(day, Json(0)), 0), 0) + 1;
  counts[day] = n;
  // Days are compared as text, so the oldest is the smallest key. The loop only runs with more
  // than seven keys, so there is another day to find and oldest is set when it is read.
  while (counts.size() > kLocalSeqDays) {
    // The oldest other day goes; the day just counted always stays.
    std::optional<std::string> oldest;
    for (const auto& [key, value] : counts.items())
      if (key != day && (!oldest || key < *oldest)) oldest = key;
    counts.erase(*oldest);
  }
  const StorageResult kept = box_->putSync(kLocalSeqKey, counts);
  if (!kept.ok()) throw std::runtime_error("Local ticket number not kept: " + kept.message());
  std::string given = localTicketNumber(deps_.station ? deps_.station() : std::string{}, n);
  co_await editOrder(
      id,
      [&given](Json& o) {
        // Checked again inside the edit, since another call for the same order may have stored a
        // number after the check at the top. The stored one wins and is returned, and the number
        // counted here goes unused.
        const Json& had = o.value("local_seq", Json());
        if (had.is_string() && !had.get_ref<const std::string&>().empty()) {
          given = had.get<std::string>();
          return;
        }
        o["local_seq"] = given;
        if (o.contains("splits") && o["splits"].is_array())
          for (auto& split : o["splits"])
            if (split.is_object()) split["local_seq"] = given;
      },
      -1);
  co_return given;
}

// ---- splits ----------------------------------------------------------------------

QCoro::Task<> OrderSession::markReceiptedAndSave(std::string id, int idx) {
  try {
    // The mark is set on the local order before the remote save, so a failed save costs only a log
    // line. Standard exceptions end here as well and do not reach the caller.
    co_await markReceipted(id, idx);
    const SaveResult saved = co_await upsertOrderRemote(id);
    if (!saved.ok())
      logw(kOrderSessionTicketsTag, QStringLiteral("Receipt mark of %1 kept locally: %2")
                                        .arg(QString::fromStdString(id), QString::fromStdString(saved.message())));
  } catch (const std::exception& e) {
    logw(kOrderSessionTicketsTag, QStringLiteral("Receipt mark of %1 failed: %2")
                                      .arg(QString::fromStdString(id), QString::fromUtf8(e.what())));
  }
}

// The count is added to the splits already there: 2 splits and a count of 3 give a target of 5,
// which is also the result. The lambda may hold references to locals because the edit is awaited
// before they go.
QCoro::Task<int> OrderSession::addSplits(std::string id, int count) {
  int target = 0;
  co_await editOrder(
      id,
      [&](Json& ticket) {
        order_split::ensureOrig(ticket);
        const int have =
            ticket.contains("splits") && ticket["splits"].is_array() ? static_cast<int>(ticket["splits"].size()) : 0;
        target = have + count;
        order_split::ensureSplitTickets(ticket, target);
      },
      -1);
  notify();
  co_return target;
}

bool OrderSession::hasSplits(const std::string& id) const {
  const Json* o = getById(id);
  return o && o->contains("splits") && (*o)["splits"].is_array() && !(*o)["splits"].empty();
}

// True also for an unknown order or one without splits, so it does not say that the order itself
// has no lines.
bool OrderSession::allSplitsEmpty(const std::string& id) const {
  const Json* o = getById(id);
  // This also covers a null o, so o can be dereferenced below.
  if (!hasSplits(id)) return true;
  for (const auto& split : (*o)["splits"]) {
    if (!split.is_object() || !split.contains("data")) continue;
    const Json& details = split["data"].value("details", Json::array());
    if (details.is_array() && !details.empty()) return false;
  }
  return true;
}

// Gives -1 when there are no splits, and 2 for an order with three.
int OrderSession::lastSplitIdx(const std::string& id) const {
  if (!hasSplits(id)) return -1;
  return static_cast<int>((*getById(id))["splits"].size()) - 1;
}

// Judges by the unpaid flag and the total alone, without adding up payments. An absent flag counts
// as not unpaid.
bool OrderSession::isPaid(const std::string& id, int idx) const {
  const Json* order = getById(id);
  if (!order) return false;
  // Read in place: a copy of the order on every repaint costs more than the rest.
  const Json* ticket = &ticketDataFor(*order, idx);
  using ticket_read::at;
  const Json& facts = at(*ticket, "facts");
  const Json& unpaid = at(facts, "unpaid");
  const bool unpaidFlag = unpaid == Json(true) || unpaid == Json("true");
  const Json* total = &at(facts, "grand_total");
  // The total in facts comes first, and the one in the order data is used only when that is null.
  if (total->is_null()) total = &at(at(at(*ticket, "data"), "order"), "grand_total");
  double value = 0;
  if (total->is_number())
    value = total->get<double>();
  else if (total->is_string())
    value = parseDouble(total->get_ref<const std::string&>()).value_or(0);
  // A total of 0.01 or less is not reported as paid, nor is text that does not parse, since it
  // counts as 0.
  return !unpaidFlag && value > 0.01;
}

// ---- held lines ------------------------------------------------------------------

bool OrderSession::isHoldTimerActive() const { return holdTimer_ && holdTimer_->isActive(); }

// Safe to call again, as any earlier timer is cancelled first. release_order is read only here, so
// a change to it takes effect at the next call.
void OrderSession::startHoldTimer() {
  if (holdTimer_) holdTimer_->cancel();
  holdTimer_.reset();
  const std::string station = deps_.station ? deps_.station() : std::string{};
  if (station.empty() || !deps_.timers) return;
  const Json users = settingsData("users");
  const Json entry = users.contains(station) && users[station].is_object() ? users[station] : Json::object();
  const bool release = entry.value("release_order", Json(false)) == Json(true);
  logd(kOrderSessionTicketsTag, QString::fromStdString("_startHoldTimer: stationId=" + station +
                                    ", release_order=" + (release ? "true" : "false")));
  if (!release) return;
  holdTimer_ = deps_.timers->create();
  holdTimer_->start(std::chrono::seconds(60), true, [this] {
    // holdTick_ owns the running check. It is replaced only when no check is under way, so a slow
    // release makes later ticks pass without effect.
    if (!holdCheckRunning_) holdTick_.emplace(_checkExpiredHolds());
  });
  logd(kOrderSessionTicketsTag, QStringLiteral("_startHoldTimer: timer started (60s interval)"));
}

QCoro::Task<> OrderSession::_checkExpiredHolds() {
  if (holdCheckRunning_) co_return;
  // Set before the first suspension and cleared at the end, so two checks do not release the same
  // lines.
  holdCheckRunning_ = true;
  try {
    const QDateTime nowTime = currentTime();
    Json live = Json::object();
    // Dirty orders are laid over the synced ones by key, so a local edit not yet synced decides
    // whether a line is still held.
    for (const auto& o : syncedOrders_) live[o.value("uuid", std::string{})] = o;
    for (auto it = dirtyOrders_.begin(); it != dirtyOrders_.end(); ++it) live[it.key()] = it.value();
    // Due lines are gathered completely before anything is released, because each release suspends
    // and edits orders.
    std::vector<std::pair<std::string, std::vector<std::string>>> due;
    for (const auto& order : live) {
      const Json open = order.value("open", Json(false));
      if (!(open == Json(true) || (open.is_number() && open.get<double>() == 1.0))) continue;
      const std::string uuid = order.contains("uuid") ? orderSessionTicketsText(order["uuid"]) : std::string{};
      if (uuid.empty()) continue;
      std::vector<std::string> lines;
      for (const auto& line : order.value("data", Json::object()).value("details", Json::array())) {
        if (!line.is_object() ||
            QString::fromStdString(orderSessionTicketsText(line.value("status", Json("")))).toUpper() != QLatin1String("HOLD"))
          continue;
        const QString till = QString::fromStdString(orderSessionTicketsText(line.value("hold_till", Json(""))));
        if (till.isEmpty()) continue;
        // Three spellings of the time are tried in turn. A line whose time fits none of them stays
        // held, and one due exactly now is released.
        QDateTime at = QDateTime::fromString(till, Qt::ISODate);
        if (!at.isValid()) at = QDateTime::fromString(till, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!at.isValid()) at = QDateTime::fromString(till, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (at.isValid() && at <= nowTime) lines.push_back(orderSessionTicketsText(line.value("id", Json(""))));
      }
      if (!lines.empty()) due.emplace_back(uuid, std::move(lines));
    }
    // releaseAndSendItems catches standard exceptions itself, so a failure on one order does not
    // stop the ones after it.
    for (auto& [uuid, lines] : due) co_await releaseAndSendItems(uuid, std::move(lines));
  } catch (const std::exception& e) {
    loge(kOrderSessionTicketsTag, QStringLiteral("OrderSession: _checkExpiredHolds error: %1").arg(QString::fromUtf8(e.what())));
  }
  holdCheckRunning_ = false;
}

// Moves the given lines to PENDING, then hands the order to the kitchen. Once edited, the lines no
// longer pass the HOLD test and the next tick leaves them alone.
QCoro::Task<> OrderSession::releaseAndSendItems(std::string id, std::vector<std::string> lineIds) {
  try {
    co_await editOrder(
        id,
        [&](Json& o) {
          for (auto& line : o["data"]["details"])
            if (line.is_object() &&
                std::find(lineIds.begin(), lineIds.end(), orderSessionTicketsText(line.value("id", Json("")))) != lineIds.end())
              line["status"] = "PENDING";
          o["data"]["order"]["hold"] = Json{{"ts", ""}};
        },
        -1);
    // Taken after the edit, so the kitchen is handed the lines as PENDING.
    auto snap = snapshot(id);
    const bool receiptAfter = settingsData("workflow").value("auto_receipt_after_kitchen", Json(false)) == Json(true);
    if (snap && deps_.sendToKitchen) co_await deps_.sendToKitchen(*this, id, *snap, receiptAfter);
    logi(kOrderSessionTicketsTag, QString::fromStdString("OrderSession: auto-released " + std::to_string(lineIds.size()) +
                                      " held items on " + id));
  } catch (const std::exception& e) {
    loge(kOrderSessionTicketsTag, QString::fromStdString("OrderSession: _releaseAndSendItems for " + id + " failed: " + e.what()));
  }
}

}  // namespace kestrio
