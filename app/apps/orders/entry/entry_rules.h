#pragma once
// The rules of the order entry flow: the route's payload and kind, the workflow
// switches that decide the stages, the open orders on a table, the picker's tiles and
// the overrides map a new order is created with.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/domain/orders/delivery_customer_info.h"
#include "kestrio/json.h"

namespace kestrio::order_entry {

struct DecodedPayload {
  std::optional<Json> payload;                   // only a JSON object counts
  std::optional<DeliveryCustomerInfo> customer;  // from a non-empty text "phone"
};
// The route's payload (as the router hands it, or still URI-encoded). The customer's
// kind is the route's kind, "delivery" without one.
DecodedPayload _decodePayload(const std::optional<QString>& payload, const std::optional<QString>& routeKind);

// The route's kind, the payload's "kind", its "service_kind", "togo"; the first present.
// Throws std::runtime_error when the payload's entry is present but no text.
std::string _resolveKind(const std::optional<QString>& routeKind, const std::optional<Json>& payload);

struct WorkflowFlags {
  bool useTable = false;
  bool askGuestCount = false;
  bool tryPinnedUserForTable = false;
  bool autoNewOrder = false;
};
// data.<key> is exactly the boolean true.
bool flagOn(const Json& data, const char* key);
// A data map that is no map leaves the flags as they are.
void _hydrateWorkflowFlags(const Json& workflowData, const std::string& kind, WorkflowFlags& flags);

// Today's open orders on the table, each id once, in their order.
std::vector<const Json*> openOrdersOnTable(const std::vector<const Json*>& orders, const std::string& tableId);

// The picker's tile of one order.
RecallTileData _tileDataFromOrder(const Json& order);

struct OverrideInputs {
  std::string kind;
  std::optional<Json> payload;
  int adults = 0;
  int kids = 0;
  bool guestStageOn = false;
  std::string tableId, roomId, serverId;
  std::optional<DeliveryCustomerInfo> customer;
};
// The overrides map for OrderSession::createOrder. The documents are data maps (null
// when absent). Throws std::runtime_error when the payload's "data" or its "order" is
// present but no map.
Json _buildOverrides(const OverrideInputs& in, const Json& feesData, const Json& usersData, const Json& houseData);

}  // namespace kestrio::order_entry
