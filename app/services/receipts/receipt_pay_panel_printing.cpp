/*
 * Bridges the pay panel's four printing calls to ReceiptPrintService. Each call takes a context
 * from the store handle, awaits the service and passes its PrintResult through delivered, which
 * reduces it to true, false or an exception.
 */
#include "app/services/receipts/receipt_pay_panel_printing.h"

#include <stdexcept>

#include "app/services/receipts/store_receipt_printing.h"

namespace kestrio {
namespace {

// The seam's convention: no printer is false, a failed delivery throws with its reason.
bool delivered(const PrintResult& result) {
  if (result.ok()) return true;
  if (result.outcome() == PrintOutcome::noPrinter) return false;
  // Every failure other than noPrinter ends here, for example unreachable or queueRefused. Thrown
  // inside the coroutine, it surfaces at the caller's co_await.
  throw std::runtime_error(result.message());
}

// An absent id stays absent. Turning it into empty text would hand the service a payment id that
// is present but blank.
std::optional<QString> paymentOf(const std::optional<std::string>& id) {
  if (!id) return std::nullopt;
  return QString::fromStdString(*id);
}

}  // namespace

QCoro::Task<bool> ReceiptPayPanelPrinting::printReceipt(Json ticket, Json configOverrides) {
  PrintResult result =
      co_await ReceiptPrintService::printReceipt(store_.context(), std::move(ticket), std::move(configOverrides));
  co_return delivered(result);
}

QCoro::Task<bool> ReceiptPayPanelPrinting::printMerchantCopy(Json ticket, std::optional<std::string> paymentId) {
  std::optional<QString> payment = paymentOf(paymentId);
  PrintResult result = co_await ReceiptPrintService::printMerchantCopy(store_.context(), std::move(ticket), payment);
  co_return delivered(result);
}

QCoro::Task<bool> ReceiptPayPanelPrinting::printCustomerCopy(Json ticket, std::optional<std::string> paymentId) {
  std::optional<QString> payment = paymentOf(paymentId);
  PrintResult result = co_await ReceiptPrintService::printCustomerCopy(store_.context(), std::move(ticket), payment);
  co_return delivered(result);
}

QCoro::Task<bool> ReceiptPayPanelPrinting::openDrawer() {
  PrintResult result = co_await ReceiptPrintService::openDrawer(store_.context());
  co_return delivered(result);
}

}  // namespace kestrio
