#pragma once
// The CodePay register application on the same device. This platform has none, so
// every operation describes its request and fails with a fixed message.
#include <QCoro/QCoroTask>
#include <string>

#include "app/apps/ecr/ecr_models.h"

namespace kestrio {

class CodePayService {
 public:
  static constexpr const char* kUnavailable = "CodePay is only available on Android devices";

  QCoro::Task<EcrTransactionResult> processSale();
  QCoro::Task<EcrTransactionResult> processAuth();
  QCoro::Task<EcrTransactionResult> processRefund(std::string origMerchantOrderNo);
  QCoro::Task<EcrTransactionResult> processVoid(std::string origMerchantOrderNo);
  QCoro::Task<EcrTransactionResult> processAdjust(std::string origMerchantOrderNo);
  QCoro::Task<EcrTransactionResult> processBatch();

 private:
  // The request the register application would get: topic, transaction type, the
  // earlier transaction's merchant order number, the pay scenario.
  struct Request {
    std::string topic;
    std::string transType;
    std::string origMerchantOrderNo;
    std::string payScenario;
  };
  QCoro::Task<EcrTransactionResult> _processTransaction(Request request);
};

}  // namespace kestrio
