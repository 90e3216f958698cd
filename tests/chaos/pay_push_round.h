#pragma once
// A round of the crash-safety driver in which one station pushes its dirty orders in
// the background while a payment is being recorded on another of its orders, against
// the real gateway, in some rounds with the answer of one of the push's saves lost.
// Afterwards every payment is on the backend once, no order is under review (every
// write was the station's own) and each order's version is the number of its saves.
#include <QString>
#include <string>
#include <vector>

namespace kestrio::chaos {

struct PayPushRoundArgs {
  QString url;
  QString anonKey;
  QString authDir;      // a signed-in station's session
  std::string storeId;  // a store of these rounds' own: no other station's orders in it
  QString box;          // a fresh box file
  unsigned seed = 1;
};

struct PayPushRoundResult {
  std::vector<std::string> lost, duplicated, wrong;
};

PayPushRoundResult runPayPushRound(const PayPushRoundArgs& args);

}  // namespace kestrio::chaos
