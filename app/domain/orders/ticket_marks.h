#pragma once
// What has gone out for a ticket: kitchen sends, packing slips and receipts. Pure
// rules over one ticket map; the session applies them through its locked edit.
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// Note and separator lines never go to the kitchen.
bool isSkippableKind(const Json& node);
// One line or modifier line still to send.
bool needsNode(const Json& node);
// One node moved to its sent state: pending placed, to-void voided, to-delete deleted.
void normalizeNode(Json& node);

bool ticketNeedsKitchenPrint(const Json& ticket);
bool ticketIsReceipted(const Json& ticket);

// `now` is the time text appended to the mark's time list. The lines of `unsent` (by
// uuid) stay as they are, and keep the ticket unsent.
void markTicketKitchened(Json& ticket, const std::string& now, const std::vector<std::string>& unsent = {});
void markTicketPacked(Json& ticket, const std::string& now);
void markTicketReceipted(Json& ticket, const std::string& now);
// Takes back the latest receipt mark, of a receipt that was queued and then did not
// print; the ticket stays receipted while an earlier receipt's mark remains.
void unmarkTicketReceipted(Json& ticket);

}  // namespace kestrio
