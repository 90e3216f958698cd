#pragma once
// The windows a quote and a card function's dry run count in: per caller, per order and,
// for a guest without a sign-in, per client address, under the store's ceiling.
#include <optional>
#include <string>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// A refusal (429) past a window, or a database failure; none when the quote may go on.
std::optional<HttpResponse> takeQuoteWindow(PgConn& conn, const Caller& caller, const std::string& uuid,
                                            const std::string& storeId, const PgParam& tableId);

// Whether the backend holds the order or has quoted it: a dry run measures the delivery of
// such an order only, so a stream of made-up orders asks the distance service nothing.
bool heldOrQuoted(PgConn& conn, const std::string& uuid);

}  // namespace kestrio::gateway
