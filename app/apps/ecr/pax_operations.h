#pragma once
// What the terminal facade needs of the PAX terminal service: bring the link up,
// then run one credit or batch operation. The PAX terminal service implements it;
// every process call completes with a result record and throws nothing.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

#include "app/apps/ecr/ecr_models.h"

namespace kestrio {

class PaxOperations {
 public:
  virtual ~PaxOperations() = default;
  // True when the terminal answered the handshake over the station's saved link.
  virtual QCoro::Task<bool> ensureConnection() = 0;
  // The same over the given link (the terminal that took an earlier payment).
  virtual QCoro::Task<bool> ensureConnectionWithSettings(TcpConnectionSettings settings) = 0;
  // Amounts are whole cents as text; the settings are copied into the result.
  // `ecrReference`: the station's own reference of the sale, made before it was sent.
  virtual QCoro::Task<EcrTransactionResult> processSale(std::string amount, std::optional<TcpConnectionSettings> settings,
                                                        std::string ecrReference = {}) = 0;
  virtual QCoro::Task<EcrTransactionResult> processAuth(std::string amount,
                                                        std::optional<TcpConnectionSettings> settings) = 0;
  virtual QCoro::Task<EcrTransactionResult> processRefund(std::string amount,
                                                          std::optional<TcpConnectionSettings> settings) = 0;
  // `byEcrReference`: the reference is the station's own of the original sale, not the
  // terminal's (a sale whose answer was lost).
  virtual QCoro::Task<EcrTransactionResult> processVoid(std::string referenceNumber, bool byEcrReference = false) = 0;
  virtual QCoro::Task<EcrTransactionResult> processAdjust(std::string referenceNumber, std::string tipAmount,
                                                          bool byEcrReference = false) = 0;
  virtual QCoro::Task<EcrTransactionResult> processBatch() = 0;
};

}  // namespace kestrio
