/*
 * Records on the ticket map what was sent or printed, as a flag plus a list of times for each
 * mark. Kitchen sends also move line and modifier statuses forward: needsNode decides what is
 * still to go, and normalizeNode moves exactly those statuses on, so a processed node is not sent
 * twice. Receipt marks can be taken back one at a time.
 */
#include "app/domain/orders/ticket_marks.h"

#include <QString>
#include <algorithm>

namespace kestrio {
namespace {

// A status that is not a text reads as "", the same as a missing one, and so counts as still to
// send.
std::string upperField(const Json& node, const char* key) {
  if (!node.is_object()) return {};
  auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>()).toUpper().toStdString();
}

// Works on a copy of the list and stores it back; a value that is no list is dropped and a new
// list is started.
void appendTime(Json& ticket, const char* key, const std::string& now) {
  Json list = ticket.contains(key) && ticket[key].is_array() ? ticket[key] : Json::array();
  list.push_back(now);
  ticket[key] = std::move(list);
}

Json* detailsOf(Json& ticket) {
  auto data = ticket.find("data");
  if (data == ticket.end() || !data->is_object()) return nullptr;
  auto details = data->find("details");
  return details != data->end() && details->is_array() ? &*details : nullptr;
}

}  // namespace

bool isSkippableKind(const Json& node) {
  const std::string kind = upperField(node, "kind");
  return kind == "NOTE" || kind == "SEPARATOR";
}

// HOLD is not among these statuses, so a held line does not ask for a send by itself.
bool needsNode(const Json& node) {
  if (isSkippableKind(node)) return false;
  const std::string status = upperField(node, "status");
  return status.empty() || status == "PENDING" || status == "TO_VOID" || status == "TO_DELETE";
}

// Other statuses, HOLD and PLACED among them, stay as they are, so running this again changes
// nothing.
void normalizeNode(Json& node) {
  if (!node.is_object() || isSkippableKind(node)) return;
  const std::string status = upperField(node, "status");
  if (status.empty() || status == "PENDING")
    node["status"] = "PLACED";
  else if (status == "TO_VOID")
    node["status"] = "VOID";
  else if (status == "TO_DELETE")
    node["status"] = "DELETE";
}

bool ticketNeedsKitchenPrint(const Json& ticket) {
  if (!ticket.is_object() || !ticket.contains("data") || !ticket["data"].is_object()) return false;
  const Json& details = ticket["data"].value("details", Json(nullptr));
  if (!details.is_array()) return false;
  // Modifiers are checked even when their line needs nothing: a pending modifier added to a placed
  // line still calls for a print.
  for (const auto& line : details) {
    if (!line.is_object()) continue;
    if (needsNode(line)) return true;
    auto subs = line.find("subs");
    if (subs == line.end() || !subs->is_array()) continue;
    for (const auto& mod : *subs)
      if (mod.is_object() && needsNode(mod)) return true;
  }
  return false;
}

bool ticketIsReceipted(const Json& ticket) {
  if (!ticket.is_object()) return false;
  // Either sign is enough, the flag or a non-empty time list.
  if (ticket.value("receipted", Json(false)) == Json(true)) return true;
  auto times = ticket.find("receipt_time");
  return times != ticket.end() && times->is_array() && !times->empty();
}

void markTicketKitchened(Json& ticket, const std::string& now, const std::vector<std::string>& unsent) {
  ticket["kitchened"] = true;
  // The time is added for a partial send too; only the flag tells whether everything went out.
  appendTime(ticket, "kitchen_time", now);
  Json* details = detailsOf(ticket);
  if (!details) return;
  bool stillPending = false;
  for (auto& line : *details) {
    if (!line.is_object()) continue;
    const auto uuid = line.find("uuid");
    if (uuid != line.end() && uuid->is_string() &&
        std::find(unsent.begin(), unsent.end(), uuid->get<std::string>()) != unsent.end()) {
      // Skipping the whole line leaves its modifiers untouched as well, so the next send still
      // finds them.
      stillPending = true;
      continue;
    }
    normalizeNode(line);
    if (line.contains("subs") && line["subs"].is_array())
      for (auto& mod : line["subs"])
        if (mod.is_object()) normalizeNode(mod);
    // Note and separator lines are never sent, so their status cannot keep the
    // ticket unsent for ever.
    if (isSkippableKind(line)) continue;
    // Read after normalizeNode, so a line just placed no longer counts. A held line does, though
    // its modifiers have been placed.
    const std::string status = upperField(line, "status");
    if (status == "HOLD" || status == "PENDING") stillPending = true;
  }
  if (stillPending) ticket["kitchened"] = false;
}

void markTicketPacked(Json& ticket, const std::string& now) {
  ticket["packed"] = true;
  appendTime(ticket, "pack_time", now);
}

void markTicketReceipted(Json& ticket, const std::string& now) {
  ticket["receipted"] = true;
  appendTime(ticket, "receipt_time", now);
}

void unmarkTicketReceipted(Json& ticket) {
  if (!ticket.is_object()) return;
  Json times = ticket.contains("receipt_time") && ticket["receipt_time"].is_array() ? ticket["receipt_time"]
                                                                                   : Json::array();
  if (!times.empty()) times.erase(times.end() - 1);
  // The flag follows the remaining times: ["t1", "t2"] leaves ["t1"] and true, while ["t1"] leaves
  // an empty list and false.
  ticket["receipted"] = !times.empty();
  ticket["receipt_time"] = std::move(times);
}

}  // namespace kestrio
