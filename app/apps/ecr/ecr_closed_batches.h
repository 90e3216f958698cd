#pragma once
// The card references a station knew when its terminal's batch closed, kept in its box
// and marked on the card payments of their orders, which go to the backend with the
// order so every station's copy knows: a void or adjust the terminal refuses afterwards
// is told apart from one of a sale it never had (both come back as the original not
// found).
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class LocalBox;

inline constexpr const char* kBatchClosedRefusal =
    "The batch of this card payment is closed: the terminal can no longer void or adjust it";
inline constexpr const char* kClosedReferencesKey = "card_batch_closed_references";
// The card payment's own mark: true once a batch holding it was closed.
inline constexpr const char* kBatchClosedMark = "batch_closed";

// The card references of the orders' payments (root and split tickets) not voided.
std::vector<std::string> cardReferencesOf(const std::vector<const Json*>& orders);
// Kept with those of earlier closes, the newest few thousand.
void keepClosedReferences(LocalBox& box, const std::vector<std::string>& references);
bool inClosedBatch(const LocalBox& box, const std::string& reference);
// Whether the order (root and split tickets) holds card payments of the batch not marked
// yet; marks them.
bool unmarkedClosedPayments(const Json& order);
void markClosedPayments(Json& order);
bool markedClosed(const Json& payment);

}  // namespace kestrio
