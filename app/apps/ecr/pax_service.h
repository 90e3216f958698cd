#pragma once
// Card operations on a PAX terminal through the terminal channels: the link, the
// five credit operations over the store's credit request table, the batch close,
// and what their replies mean for the payment records.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/apps/ecr/pax_operations.h"
#include "app/poslink2/field_tables/field_table.h"

namespace POSLinkTransaction {
struct TransactionDoCreditResponse;
}
namespace POSLinkBatch {
struct BatchBatchCloseResponse;
}

namespace kestrio {

class BinaryMessenger;
class StoreProviders;
class StoreTerminalLink;

class PaxService final : public PaxOperations {
 public:
  // `providers` is the open store's (its link settings and field tables); both
  // must outlive the service.
  PaxService(StoreProviders& providers, BinaryMessenger& messenger);

  // Applies the station's saved link and shakes hands; false on any failure.
  QCoro::Task<bool> ensureConnection() override;
  // Applies the link stored with an earlier payment and shakes hands.
  QCoro::Task<bool> ensureConnectionWithSettings(TcpConnectionSettings settings) override;

  // Amounts are whole cents as text.
  QCoro::Task<EcrTransactionResult> processSale(std::string amount, std::optional<TcpConnectionSettings> tcp,
                                                std::string ecrReference = {}) override;
  QCoro::Task<EcrTransactionResult> processAuth(std::string amount, std::optional<TcpConnectionSettings> tcp) override;
  QCoro::Task<EcrTransactionResult> processRefund(std::string amount,
                                                  std::optional<TcpConnectionSettings> tcp) override;
  QCoro::Task<EcrTransactionResult> processVoid(std::string referenceNumber, bool byEcrReference = false) override;
  QCoro::Task<EcrTransactionResult> processAdjust(std::string referenceNumber, std::string tip,
                                                  bool byEcrReference = false) override;
  QCoro::Task<EcrTransactionResult> processBatch() override;

  // Sets kValue of the first entry whose kID contains `key`; nothing without one.
  static void _updateDataSourceValue(poslink::Table& table, std::string_view key, poslink::FieldValue value);

  // Approved only for "000000" and "00": a reply without a code records no charge.
  static EcrTransactionResult ecrResultFromPaxResponse(const POSLinkTransaction::TransactionDoCreditResponse& response,
                                                       std::optional<TcpConnectionSettings> tcpSettings = {});
  static EcrTransactionResult ecrResultFromBatchResponse(const POSLinkBatch::BatchBatchCloseResponse& response);

 private:
  enum class Operation { Sale, Auth, Refund, Void, Adjust };
  QCoro::Task<EcrTransactionResult> doCredit(Operation operation, std::string amount, std::string reference,
                                           std::optional<TcpConnectionSettings> tcp, std::string ecrReference = {},
                                           bool originalByEcr = false);

  StoreProviders& providers_;
  BinaryMessenger& messenger_;
};

// A PAX service for one operation, over the open store's link to its terminal.
std::unique_ptr<PaxOperations> makePaxService(StoreTerminalLink& link);

}  // namespace kestrio
