#pragma once
// A store seeded through the program's own procedures (organisation, store, the demo
// settings, an order, a daily number) plus one row of its own in every other table, so a
// test can ask who reaches it and whether anything of it is left after it is deleted.
// Its gift card ("<slug>-card") and coupon (the slug and "-coupon", upper-cased as
// coupon codes are kept) are issued at the store only; the coupon's one claim
// ("<slug>-redeem") is ACTIVE. A second card ("<slug>-wide-card", 80.00) is org-wide.
#include <QString>
#include <string>
#include <vector>

namespace kestrio::backend::testing {

struct VictimStore {
  QString org, store, owner, ownerToken;
  QString slug;      // the store's slug, as create_store took it
  QString otherOrg;  // a second organisation of the owner, the target of a pending transfer
  QString orderId, onlineOrderUuid, day;
  std::string error;  // empty when every step of the seed worked
  // Every text that marks a row as this store's: its ids and the marker its free texts carry.
  std::vector<std::string> needles() const;
};

// The text the seed writes into the store's free-text fields.
inline constexpr const char* kVictimMarker = "zq-victim";

// tag keeps the e-mail addresses and slugs of two seeded stores apart.
VictimStore seedVictimStore(const QString& tag);

// People of the victim's organisation, made the program's way (the owner adds and removes
// store members through its procedures): an admin; a plain member given the store; a
// plain member given the store and then taken off it; a plain member given only the
// organisation's other store; a plain member given no store; a plain member given no
// store who owns an organisation and a store of their own elsewhere.
struct StoreInsiders {
  QString otherStore;  // a second store of the victim's organisation
  QString adminToken, memberToken, removedToken, otherStoreToken, storelessToken, elsewhereToken;
  QString elsewhereOrg, elsewhereStore;  // the organisation and store the elsewhere member owns
  QString member, removed;  // user ids
  std::string error;        // empty when every step worked
};
StoreInsiders seedInsiders(const VictimStore& v, const QString& tag);

}  // namespace kestrio::backend::testing
