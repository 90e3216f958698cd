#pragma once
// The guest card gateway's void: a store's staff give back a guest's card charge where
// it was taken, once.
#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// "magensa-void": `store_id`, `order_id`, `payment_id` (the record's id, the charge's
// customer transaction id). The caller must reach the store; the charge must be that
// order's. A charge voided already answers its first void again and gives nothing back.
HttpResponse magensaVoid(Gateway& gw, const HttpRequest& req, const Caller& caller, const Json& body);

}  // namespace kestrio::gateway
