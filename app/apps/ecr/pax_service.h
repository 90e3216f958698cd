#pragma once
// Card operations on a PAX terminal through the terminal channels: the link, the
// five credit operations over the store's credit request table, the batch close,
// and what their replies mean for the payment records.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/poslink2/field_tables/field_table.h"
#include "common/codec/value.h"

namespace POSLinkTransaction {
struct TransactionDoCreditResponse;
}
namespace POSLinkBatch {
struct BatchBatchCloseResponse;
}

namespace kestrio {
class BinaryMessenger;
class StoreProviders;
}  // namespace kestrio

namespace kestrio::ecr {

// How a PAX terminal was reached; kept with a payment so a later void or tip
// adjust goes to the same terminal.
struct TcpConnectionSettings {
  std::optional<std::string> ip;
  std::optional<std::string> port;
  std::int64_t timeout = 60000;  // milliseconds
  std::string commType = "TCP";  // "TCP", "HTTP", "HTTPS" or "SSL"
};

// The outcome of one terminal operation; failures are reported here, never thrown.
struct EcrTransactionResult {
  bool success = false;
  std::string message;
  std::optional<std::string> approvalCode;
  std::optional<std::string> referenceNumber;  // for a batch close: the batch number
  std::optional<std::string> cardType;
  std::optional<std::string> maskedAccount;
  std::optional<std::string> approvedAmount;  // cents as text
  std::optional<std::string> entryMode;
  codec::RecordPtr rawResponse;  // the terminal's reply message
  std::optional<TcpConnectionSettings> tcpSettings;

  static EcrTransactionResult error(std::string message) { return {false, std::move(message)}; }
};

class PaxService {
 public:
  // `providers` is the open store's (its link settings and field tables); both
  // must outlive the service.
  PaxService(StoreProviders& providers, BinaryMessenger& messenger);

  // Applies the station's saved link and shakes hands; false on any failure.
  QCoro::Task<bool> ensureConnection();
  // Applies the link stored with an earlier payment and shakes hands.
  QCoro::Task<bool> ensureConnectionWithSettings(TcpConnectionSettings settings);

  // Amounts are whole cents as text.
  QCoro::Task<EcrTransactionResult> processSale(std::string amount, std::optional<TcpConnectionSettings> tcp);
  QCoro::Task<EcrTransactionResult> processAuth(std::string amount, std::optional<TcpConnectionSettings> tcp);
  QCoro::Task<EcrTransactionResult> processRefund(std::string amount, std::optional<TcpConnectionSettings> tcp);
  QCoro::Task<EcrTransactionResult> processVoid(std::string referenceNumber);
  QCoro::Task<EcrTransactionResult> processAdjust(std::string referenceNumber, std::string tip);
  QCoro::Task<EcrTransactionResult> processBatch();

  // Sets kValue of the first entry whose kID contains `key`; nothing without one.
  static void _updateDataSourceValue(poslink::Table& table, std::string_view key, poslink::FieldValue value);

  // Approved only for "000000" and "00": a reply without a code records no charge.
  static EcrTransactionResult ecrResultFromPaxResponse(const POSLinkTransaction::TransactionDoCreditResponse& response,
                                                       std::optional<TcpConnectionSettings> tcpSettings = {});
  static EcrTransactionResult ecrResultFromBatchResponse(const POSLinkBatch::BatchBatchCloseResponse& response);

 private:
  enum class Operation { Sale, Auth, Refund, Void, Adjust };
  QCoro::Task<EcrTransactionResult> credit(Operation operation, std::string amount, std::string reference,
                                           std::optional<TcpConnectionSettings> tcp);

  StoreProviders& providers_;
  BinaryMessenger& messenger_;
};

}  // namespace kestrio::ecr
