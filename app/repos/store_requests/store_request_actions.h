#pragma once
// What a request card shows and offers, from the row and who looks at it. Pure.
#include <QString>

#include "kestrio/json.h"

namespace kestrio {

// What the page has loaded that the cards and the form read.
struct StoreRequestViewer {
  QString userId;             // the signed-in user's id
  bool isSuperAdmin = false;  // result of is_super_admin
  Json orgs = Json::array();  // rows of my_orgs: org_id, org_name, role
  QString email;              // profile e-mail and phone, prefilled as contact data
  QString phone;
  // The review consoles offer Approve and Reject on every pending request they list;
  // the backend decides who may.
  bool console = false;
};

// The card's trailing control, the first that applies.
enum class StoreRequestAction {
  editAndWithdraw,  // the requester's own pending request
  editAndResubmit,  // the requester's own rejected request
  review,           // Approve and Reject
  statusChip,
};

enum class StoreRequestLook { approved, rejected, waiting };

StoreRequestAction requestActionFor(const Json& row, const StoreRequestViewer& viewer);
StoreRequestLook requestLookFor(const Json& row);
// Organisation name, slug and "Submitted <local time>", those present, joined by " · ".
QString requestSubtitle(const Json& row);
// A text column, empty when absent or not a text.
QString rowText(const Json& row, const char* key);

}  // namespace kestrio
