#pragma once
// The pay panel's printing on the station's receipt service.
#include "app/services/receipts/pay_panel_printing.h"

namespace kestrio {

class StoreReceiptPrinting;

class ReceiptPayPanelPrinting : public PayPanelPrinting {
 public:
  // The store's printing handle must outlive this.
  explicit ReceiptPayPanelPrinting(const StoreReceiptPrinting& store) : store_(store) {}

  QCoro::Task<bool> printReceipt(Json ticket, Json configOverrides) override;
  QCoro::Task<bool> printMerchantCopy(Json ticket, std::optional<std::string> paymentId) override;
  QCoro::Task<bool> printCustomerCopy(Json ticket, std::optional<std::string> paymentId) override;
  QCoro::Task<bool> openDrawer() override;

 private:
  const StoreReceiptPrinting& store_;
};

}  // namespace kestrio
