#pragma once
// What the ticket rules of the order actions share: a line's status, the amount line of
// a line discount, a map member made on first write, and the order with its split tickets.
#include <functional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

// A line's or modifier line's "status", upper-cased ("" when it has none).
std::string lineStatus(const Json& line);
// "VOID" or "TO_VOID".
bool isVoidStatus(const std::string& status);

// The amount line of `line` from the line template: id "DISC", kind DISC, type CREDIT.
Json discountEntry(const Json& line, double amount, std::string name, const std::string& orderId, Json tmpl);

// A member of `parent` that is a map, created (or replaced) from `fallback` otherwise.
Json& mapMember(Json& parent, const char* key, const Json& fallback = Json::object());
// Whether `test` holds for the order (the master ticket) or for one of its split tickets.
bool anyTicket(const Json& order, const std::function<bool(const Json& ticket)>& test);

}  // namespace kestrio
