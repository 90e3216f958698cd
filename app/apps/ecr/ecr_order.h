#pragma once
// Every register transaction, approved or declined, becomes an order of its own (source
// "ecr", one line naming the transaction, one payment record of kind "ecr" with what
// the terminal returned), so it shows in the order lists, reports and recall.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <functional>
#include <optional>
#include <string>

#include "app/apps/ecr/ecr_mode.h"
#include "app/apps/ecr/ecr_models.h"
#include "kestrio/json.h"

namespace kestrio {

class OrderSession;
class StoreContext;

struct EcrOrderResult {
  std::string orderId;
  int dailySeq = -1;  // -1: no number could be assigned
};

// What one recorded transaction is made of; built before anything is stored.
struct EcrRecordInput {
  std::string amountCents;  // the requested amount
  EcrMode mode = EcrMode::sale;
  EcrTransactionResult result;
  std::string orderId;
  std::string station;
  std::string gateway;  // "PAX", "CodePay Same Terminal", "CodePay WLAN" or "Unknown"
  Json cashier;         // absent (null) when the store has none
  QDateTime now;
};

// What a recording reads of the open store, each at the moment it records.
struct EcrOrderStore {
  std::string storeId;
  std::function<std::string()> station;
  std::function<Json()> cashier;  // the users document's current_user, null when none
  std::function<std::optional<PaymentProvider>()> provider;

  // Over the open store; the context outlives what this makes.
  static EcrOrderStore of(const StoreContext& store, std::function<std::optional<PaymentProvider>()> provider);
};

class EcrOrder {
 public:
  // The session outlives the recording.
  EcrOrder(OrderSession& orders, EcrOrderStore store);

  // None for BATCH and SETTINGS, and when the order could not be stored: the order
  // is then taken away again, so no order is left without its line or payment.
  QCoro::Task<std::optional<EcrOrderResult>> createEcrOrder(std::string amountCents, EcrMode mode,
                                                            EcrTransactionResult result);
  // What an order of this transaction holds (its line, its payment, the order's fields
  // and states), for the station's box when the order itself could not be stored.
  Json recordOf(std::string amountCents, EcrMode mode, EcrTransactionResult result) const;
  // What a new register order is made with.
  static Json orderOverrides();

  // The line and the payment appended and the order's totals and state set, in one
  // edit of the whole order.
  static void applyRecord(Json& order, const EcrRecordInput& in);
  static Json _addEcrDetail(const EcrRecordInput& in, const std::string& lineAmount);
  static Json _addEcrPayment(const EcrRecordInput& in, const std::string& paymentAmount);
  static std::string _buildDetailDescription(const EcrTransactionResult& result);
  static std::string _extractLast4(const std::optional<std::string>& maskedAccount);
  static Json _serializeRawResponse(const std::optional<Json>& raw);
  // Cents text to dollars with two decimals; "0.00" for a text that is not a number.
  static std::string _formatAmount(const std::string& cents);

 private:
  EcrRecordInput input(std::string amountCents, EcrMode mode, EcrTransactionResult result) const;

  OrderSession& orders_;
  EcrOrderStore store_;
};

}  // namespace kestrio
