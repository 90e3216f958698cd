#pragma once
// What the steps of one pricing run hand to the later steps and to the facts.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrio::pricing {

struct LineSummary {
  double subtotal = 0;
  double noDiscSubtotal = 0;
  double liquorSubtotal = 0;
  // Tax rate text of a line -> sum of those lines' totals, in first-seen order.
  std::vector<std::pair<std::string, double>> taxBases;
  std::int64_t itemCount = 0;
  std::int64_t modCount = 0;
  double voidAmount = 0;
  double modDiscTotal = 0;
  double lineDiscTotal = 0;
  bool itemDiscounted = false;
  bool itemVoided = false;
  // From the hold scan.
  std::int64_t holdCount = 0;
  std::optional<std::string> earliestHoldTill;
  bool isHold = false;
  bool hasPlaced = false;
};

struct Totals {
  double taxTotal = 0;
  double feeTotal = 0;
  double gratTotal = 0;
  double discTotal = 0;
  double grandTotal = 0;
  double remaining = 0;
};

}  // namespace kestrio::pricing
