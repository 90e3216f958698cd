#pragma once
// How the conflict review builds its merged copy from the server copy: carrying one
// line or payment from the station's kept copy into a ticket, adding an empty split
// ticket, and the ticket reads both panels share. Pure functions over the order JSON;
// each change is made completely or not at all.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio::conflict_merge {

// `uuid`, else `id`, else `key`, as text; "" when none.
std::string _nodeId(const Json& node);
// Map entries of `splits`; 0 without.
int _splitCountOf(const Json* order);
// -1 the order itself; otherwise the split ticket at that place; null outside.
const Json* _ticketOf(const Json* order, int idx);
// Copies of the ticket's payment records; an empty array when anything is missing.
Json _paysOfTicket(const Json* order, int idx);
int _normalizeSplitIdx(int idx, int count);

std::optional<Json> _detailById(const Json* order, const std::string& lineId, int idx);
bool _detailExistsInMerged(const Json& merged, const std::string& id);
bool _payExistsInMerged(const Json& merged, const std::string& id);
void _removePayFromAllTickets(Json& merged, const std::string& id);

// True when added; refused for a missing target or a line already in the order.
bool _addDetailToMerged(Json& merged, const Json& line, int target);

enum class _AddPayResult { added, existsInOtherTicket, failed };
// `nowMs`: the new id of "Add as new".
_AddPayResult _addPayToMerged(Json& merged, const Json& pay, int target, std::int64_t nowMs, bool addAsNew = false,
                              bool forceOverwrite = false);

// Prices a ticket in place (`isRoot` false for a split ticket).
using Pricer = std::function<void(Json& ticket, bool isRoot)>;
// Appends an empty split ticket and answers its index.
int _addSplitToMerged(Json& merged, const std::string& orderId, const Pricer& price);

}  // namespace kestrio::conflict_merge
