#pragma once
// The register's own earlier payments read back from the day's orders: the records the
// TIP, VOID and REFUND modes pick, the history's entries, and which of them each mode
// offers. Everything is read from the orders given; nothing is kept.
#include <QRgb>
#include <cstdint>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_models.h"
#include "kestrio/json.h"

namespace kestrio {

// What the three picked-transaction records share.
struct EcrPickedTransaction {
  std::string orderId;
  int dailySeq = 0;
  std::string transId;
  std::string amount = "0.00";  // as stored
  std::string cardType;
  std::string last4;
  std::string createdAt;
  Json payment = Json::object();  // a copy of the stored record
  std::int64_t tipCents = 0;

  std::string tipAmount() const;
  EcrPaymentContext toPaymentContext() const { return EcrPaymentContext(orderId, dailySeq, payment); }
};

// The operation records hold a reference to a payment context, so the pickers hand on
// the context by value and the screen keeps it for the operation's whole run.
struct AdjustableTransaction : EcrPickedTransaction {};

struct VoidableTransaction : EcrPickedTransaction {
  bool isOrderVoided = false;
};

struct RefundableTransaction : EcrPickedTransaction {
  std::int64_t amountCents = 0;  // the whole stored amount, without the tip
};

// The orders of the business day, in the order session's order.
using DayOrders = std::vector<const Json*>;

// Highest daily number first.
std::vector<AdjustableTransaction> _getAdjustableTransactions(const DayOrders& orders);
std::vector<VoidableTransaction> _getVoidableTransactions(const DayOrders& orders);
std::vector<RefundableTransaction> _getRefundableTransactions(const DayOrders& orders);

// One entry of the transaction history.
struct EcrTransactionInfo {
  std::string orderId;
  int dailySeq = 0;
  std::string transId;
  std::string amount = "0.00";
  std::int64_t amountCents = 0;
  std::string cardType;
  std::string last4;
  std::string time;
  std::string action;
  std::string status = "APPROVED";
  bool voided = false;
  bool refunded = false;
  std::int64_t tipCents = 0;
  Json payment = Json::object();

  std::string tipAmount() const;
  std::string totalAmount() const;
  QRgb actionColor() const;
  bool canAdjustTip() const;
  bool canRefund() const;
  bool canVoid() const;

  AdjustableTransaction toAdjustable() const;
  RefundableTransaction toRefundable() const;
  VoidableTransaction toVoidable() const;
};

std::vector<EcrTransactionInfo> _getAllEcrTransactions(const DayOrders& orders);

// "12:07 AM", "1:05 PM" from a stored "yyyy-MM-dd HH:mm:ss" (or ISO) time; a time that
// does not read is given back as stored, an empty one as empty.
std::string ecrTimeText(const std::string& createdAt);

// "$" and the cents in dollars ("1234" gives "$12.34"; not a number: "$0.00").
std::string ecrFormatAmount(const std::string& digits);

}  // namespace kestrio
