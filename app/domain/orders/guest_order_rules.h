#pragma once
// The guest side's order rules: drafts from the store's order template, the online fee,
// cash-discount, kind, delivery and tip rows, the submission flags and their undo, and
// the one amount every guest card flow charges. Pure functions over the order JSON, with
// times handed in as text, so any delivery of the guest pages can use them.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::guest_order {

// The shortest decimal text that reads back as the same number, ".0" on whole numbers.
std::string shortestNumberText(double value);

// "online_fee_<i>" -> {"name", "value", "kind"} for every active entry with a value that
// is not empty, "0" or "0.00"; i counts the accepted entries. A "%" entry's published
// percent becomes the rate pricing reads ("3" -> "0.03"); one that is no number above 0
// is not accepted.
Json acceptedOnlineFees(const Json& onlineFees);
// Whether "online_fees" holds at least one active map entry.
bool onlineFeesApply(const Json& onlineFees);
// Whether "online_cd" is active with a rate above 0.
bool cashDiscountApplies(const Json& onlineCd);
// Writes the cash-discount keys into data.order; false (nothing written) when it does not apply.
bool applyCashDiscount(Json& order, const Json& onlineCd);

struct DraftStamp {
  std::string uuid;
  std::string storeId;
  std::optional<std::string> tableId;  // scan drafts only
  std::string now;
};
Json scanDraft(const Json& orderTemplate, const DraftStamp& stamp);
// With the online fee rows and the cash discount of the settings.
Json webDraft(const Json& orderTemplate, const DraftStamp& stamp, const Json& onlineFees, const Json& onlineCd);

// Adds the fee rows that are missing and the cash discount when not yet enabled.
void mergeOnlineFees(Json& order, const Json& onlineFees, const Json& onlineCd);

// What a delivery's quote needs of the store's fee document ("Tax & Fee"), as the public
// settings publish it: "delivery_fees" (the distance tiers), "by_distance" (their bounds)
// and "store_radius" (as text). Only the parts the document holds.
Json publishedDeliveryFees(const Json& feesData);

// The delivery fee text: the first of "delivery_fees" with two decimals, else the
// fallback "online_delivery_fee" as it is stored.
std::string deliveryFeeText(const Json& deliveryFees, const Json& onlineDeliveryFee);
// By distance against the "by_distance" bounds; fees past the last bound have no limit.
std::string deliveryFeeByDistance(double distance, const Json& deliveryFees, const Json& bounds,
                                  const Json& onlineDeliveryFee);
// Merges {"value", "name", "kind": "$"} into data.order.fee.data.<key>.
void mergeFeeRow(Json& order, const std::string& key, const std::string& name, const Json& value);
void applyOrderKind(Json& order, const std::string& kind, const std::string& deliveryFee, const Json& onlineFee);
void applyTip(Json& order, const std::string& amount);
void applyServiceTime(Json& order, const std::string& serviceTime, bool asap);

// pay_by_credit when there is a cash discount, else the balance, else the grand total.
double cardAmount(const Json& order);
// A "codepay" payment whose status reads "PENDING" in any case.
bool hasPendingCodePay(const Json& order);
// A payment record whose status reads "APPROVED" in any case.
bool hasApprovedPayment(const Json& order);
// Lines whose "submitted" is true.
int submittedLineCount(const Json& order);

// What one submission changed, so a failed call can take exactly that back.
struct SubmissionMarks {
  std::vector<std::string> lineIds;  // lines flagged by this attempt
  std::vector<std::size_t> lineIndexes;  // for lines without an id
  std::optional<std::string> paymentId;  // the pending record it appended
  std::optional<Json> replacedPayment;   // the open pending record as it was before this round
  // Top-level keys and data.store as they were; none: the key was absent.
  std::vector<std::pair<std::string, std::optional<Json>>> fields;
  std::optional<Json> store;
  bool touchedStore = false;
};

enum class SubmissionKind { table, web };
struct SubmissionInput {
  SubmissionKind kind = SubmissionKind::table;
  bool withCreditPayment = false;
  std::string now;
  std::string ymd;
  std::optional<Json> storeInfo;  // web orders: the store card when it has a name
  // Builds the pending hosted-checkout record for an amount (two decimals).
  std::function<Json(const std::string& amount)> pendingPayment;
};

// Flags the new lines and sets status, times and (when asked) the pending record. None
// when there are no new lines: the order is left as it was.
std::optional<SubmissionMarks> markSubmission(Json& order, const SubmissionInput& in);
// Takes back what markSubmission did, leaving every other change of the order.
void undoSubmission(Json& order, const SubmissionMarks& marks);

}  // namespace kestrio::guest_order
