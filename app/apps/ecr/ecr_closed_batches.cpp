/*
 * Collects the card references of orders when a batch closes, keeps them in the station's box and
 * marks the payments inside the orders. inTheBatch decides for both paths which payments count, so
 * the kept references and the marks follow one rule. Later lookups go by reference through
 * inClosedBatch or by the payment's own mark through markedClosed.
 */
#include "app/apps/ecr/ecr_closed_batches.h"

#include <algorithm>
#include <set>

#include "app/platform/local_box.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

constexpr std::size_t kKeptReferences = 5000;

std::string closedText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A payment without an action counts as not voided. closedText accepts only JSON strings, so a
// numeric trans_id reads as empty and leaves the payment out.
bool inTheBatch(const Json& p) {
  return closedText(p, "method") == "CREDIT" && closedText(p, "action") != "VOID" && !closedText(p, "trans_id").empty();
}

void closedTicketReferences(const Json& ticket, std::vector<std::string>& out) {
  if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return;
  const Json& pay = ticket["data"].value("pay", Json::array());
  if (!pay.is_array()) return;
  for (const Json& p : pay)
    if (inTheBatch(p)) out.push_back(closedText(p, "trans_id"));
}

// A ticket's card payments of the batch not marked yet.
bool ticketUnmarked(const Json& ticket) {
  if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return false;
  const Json& pay = ticket["data"].value("pay", Json::array());
  if (!pay.is_array()) return false;
  return std::any_of(pay.begin(), pay.end(), [](const Json& p) { return inTheBatch(p) && !markedClosed(p); });
}

bool orderUnmarked(const Json& order) {
  if (ticketUnmarked(order)) return true;
  const Json& splits = order.value("splits", Json::array());
  return splits.is_array() && std::any_of(splits.begin(), splits.end(), ticketUnmarked);
}

// The check also proves that data.pay is an array; without it the non-const indexing could insert
// missing keys into the order.
void markTicket(Json& ticket) {
  if (!ticketUnmarked(ticket)) return;
  for (Json& p : ticket["data"]["pay"])
    if (inTheBatch(p)) p[kBatchClosedMark] = true;
}

}  // namespace

std::vector<std::string> cardReferencesOf(const std::vector<const Json*>& orders) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const Json* order : orders) {
    if (!order || !order->is_object()) continue;
    // An order edited here is held twice: its edited copy comes first.
    const std::string id = closedText(*order, "uuid").empty() ? closedText(*order, "id") : closedText(*order, "uuid");
    // The first copy of an order wins, so callers must put the edited one first. Orders with
    // neither uuid nor id are all read.
    if (!id.empty() && !seen.insert(id).second) continue;
    closedTicketReferences(*order, out);
    const Json splits = order->value("splits", Json::array());
    if (splits.is_array())
      for (const Json& split : splits) closedTicketReferences(split, out);
  }
  return out;
}

void keepClosedReferences(LocalBox& box, const std::vector<std::string>& references) {
  Json kept = box.get(kClosedReferencesKey).value_or(Json::array());
  if (!kept.is_array()) kept = Json::array();
  std::set<std::string> seen;
  for (const Json& r : kept)
    if (r.is_string()) seen.insert(r.get<std::string>());
  for (const std::string& r : references)
    if (seen.insert(r).second) kept.push_back(r);
  // New references are appended, so the oldest are at the front: with 5003 entries the first 3 are
  // erased.
  if (kept.size() > kKeptReferences) kept.erase(kept.begin(), kept.begin() + (kept.size() - kKeptReferences));
  if (!box.putSync(kClosedReferencesKey, kept).ok())
    logw(QStringLiteral("EcrBatch"), QStringLiteral("The closed batch's card references were not kept"));
}

// Only the boolean true counts; a missing mark or the text "true" does not.
bool markedClosed(const Json& payment) {
  return payment.is_object() && payment.value(kBatchClosedMark, Json(false)) == Json(true);
}

bool unmarkedClosedPayments(const Json& order) { return order.is_object() && orderUnmarked(order); }

void markClosedPayments(Json& order) {
  if (!order.is_object()) return;
  markTicket(order);
  if (order.contains("splits") && order["splits"].is_array())
    for (Json& split : order["splits"]) markTicket(split);
}

bool inClosedBatch(const LocalBox& box, const std::string& reference) {
  // An empty reference is never reported as closed, whatever the box holds.
  if (reference.empty()) return false;
  const std::optional<Json> kept = box.get(kClosedReferencesKey);
  if (!kept || !kept->is_array()) return false;
  return std::find(kept->begin(), kept->end(), Json(reference)) != kept->end();
}

}  // namespace kestrio
