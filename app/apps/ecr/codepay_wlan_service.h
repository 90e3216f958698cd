#pragma once
// The client of a CodePay terminal on the store's local network: one WebSocket
// connection per request, one JSON request, the first message back is the reply.
// Every operation completes with a result record; nothing is thrown.
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>
#include <string>

#include "app/apps/ecr/ecr_models.h"

namespace kestrio {

class StoreContext;

class CodePayWlanService {
 public:
  // The store's "thirdparty" document holds the terminal's address. The connection test
  // waits `testLimit` at most.
  explicit CodePayWlanService(const StoreContext* store,
                              std::chrono::milliseconds testLimit = std::chrono::milliseconds(5000));

  // Amounts are whole cents as text.
  // `merchantOrderNo`: the sale's number made before it was sent (empty: one is made here).
  QCoro::Task<EcrTransactionResult> processSale(std::string amountCents, std::string merchantOrderNo = {});
  QCoro::Task<EcrTransactionResult> processAuth(std::string amountCents);
  QCoro::Task<EcrTransactionResult> processRefund(std::string amountCents, std::string origMerchantOrderNo);
  QCoro::Task<EcrTransactionResult> processVoid(std::string origMerchantOrderNo,
                                                std::optional<WlanConnectionSettings> settings);
  QCoro::Task<EcrTransactionResult> processAdjust(std::string origMerchantOrderNo, std::string tipAmountCents,
                                                  std::optional<WlanConnectionSettings> settings);
  QCoro::Task<EcrTransactionResult> processBatch();
  QCoro::Task<bool> testConnection();

  // The terminal's reply turned into a result.
  static EcrTransactionResult _parseResult(const Json& reply, const std::string& merchantOrderNo,
                                           const WlanConnectionSettings& used);
  // The terminal a sale is sent to now, from the store's settings; none when not set up.
  std::optional<WlanConnectionSettings> configuredSettings() const;
  // "WL" and the time in milliseconds; never the same number twice in one run.
  static std::string _generateMerchantOrderNo();

 private:
  struct TransactionArgs {
    std::optional<std::string> amountCents;
    std::optional<std::string> tipAmountCents;
    std::optional<std::string> origMerchantOrderNo;
    std::optional<std::string> payScenario;
    std::optional<WlanConnectionSettings> overrideWlanSettings;
    std::optional<std::string> merchantOrderNo;  // a sale's own, made by its caller
  };

  QCoro::Task<EcrTransactionResult> _processTransaction(const char* topic, const char* transType, TransactionArgs args);
  QCoro::Task<EcrTransactionResult> _sendWebSocketRequest(std::string ip, std::string merchantOrderNo,
                                                          std::int64_t port, Json request, std::int64_t timeout,
                                                          WlanConnectionSettings used);
  std::optional<Json> _getWlanConfig() const;

  const StoreContext* store_;
  std::chrono::milliseconds testLimit_;
};

}  // namespace kestrio
