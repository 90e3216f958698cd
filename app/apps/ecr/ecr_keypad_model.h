#pragma once
// The register keypad's state and rules, shared by its five screens: the amount in
// cents, the mode, the three picked transactions, the mode menu, the submit and the
// back press. The widget draws it and redraws on `changed`.
#include <QObject>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_mode.h"
#include "app/apps/ecr/ecr_models.h"
#include "app/apps/ecr/ecr_transactions.h"

namespace kestrio {

// What the keypad hands the screen. The payment context is handed by value: the
// screen keeps it while the operation runs.
struct EcrKeypadHandlers {
  std::function<void(std::int64_t cents)> onSale;
  std::function<void(std::int64_t cents)> onSimpleRefund;
  std::function<void(EcrPaymentContext, std::int64_t cents)> onRefund;
  std::function<void(EcrPaymentContext)> onVoid;
  std::function<void(EcrPaymentContext, std::int64_t tipCents)> onTipAdjust;
  std::function<void()> onSaveSettings;
  std::function<void()> onTestConnection;
};

// What the amount box and the content area show.
enum class EcrAmountBox { amount, voidHeader, refundHeader, adjustHeader };
enum class EcrContent { digitPad, refundPicker, voidPicker, adjustPicker, transactions, batch, settings };

struct EcrKeypadLayout {
  bool landscape = false;
  bool compact = false;
  int columnWidth = 0;
  int submitHeight = 64;
  int submitSpace = 16;
  int keyHeight = 64;
};

class EcrKeypadModel : public QObject {
  Q_OBJECT
 public:
  using ProviderFn = std::function<std::optional<PaymentProvider>()>;
  EcrKeypadModel(EcrKeypadHandlers handlers, ProviderFn provider, QObject* parent = nullptr);

  const std::string& amount() const { return amount_; }
  EcrMode mode() const { return mode_; }
  const std::optional<VoidableTransaction>& selectedVoid() const { return selectedVoid_; }
  const std::optional<RefundableTransaction>& selectedRefund() const { return selectedRefund_; }
  const std::optional<AdjustableTransaction>& selectedAdjust() const { return selectedAdjust_; }
  std::optional<PaymentProvider> provider() const { return provider_ ? provider_() : std::nullopt; }

  // Amount entry: "0".."9" and "00"; at most 10 digits, never a leading zero.
  void _onDigit(const std::string& key);
  void _onBackspace();
  void _onClear();
  static std::string _formatAmount(const std::string& digits) { return ecrFormatAmount(digits); }

  // The menu's modes for a station with or without a provider.
  static std::vector<EcrMode> menuModes(bool hasProvider);
  void chooseMode(EcrMode mode);

  EcrAmountBox amountBox() const;
  EcrContent content() const;
  bool showsModeIndicator() const { return !(mode_ == EcrMode::adjust && selectedAdjust_); }
  bool showsSubmit() const;
  bool submitEnabled() const;
  QString submitText() const { return QStringLiteral("Process ") + QString::fromLatin1(ecrModeLabel(mode_)); }
  void _onSubmit();

  // The pickers.
  void pickAdjust(const AdjustableTransaction& t);
  void changeAdjust();
  void pickVoid(const VoidableTransaction& t);
  void pickRefund(const RefundableTransaction& t);
  bool isVoidRowSelected(const VoidableTransaction& t) const;
  bool isRefundRowSelected(const RefundableTransaction& t) const;

  // The history's hand-over to TIP, REFUND and VOID.
  void _adjustTipTransaction(const EcrTransactionInfo& e);
  void _refundTransaction(const EcrTransactionInfo& e);
  void _voidTransaction(const EcrTransactionInfo& e);

  // The screen's three calls.
  bool handleBackPress();
  void resetAmount();
  void setAmount(const std::string& digits);

  static EcrKeypadLayout layoutFor(QSize window, int availableHeight);

 signals:
  void changed();

 private:
  bool isPaxRefund() const;
  void touch() { emit changed(); }

  EcrKeypadHandlers handlers_;
  ProviderFn provider_;
  std::string amount_ = "0";
  EcrMode mode_ = EcrMode::sale;
  std::optional<VoidableTransaction> selectedVoid_;
  std::optional<RefundableTransaction> selectedRefund_;
  std::optional<AdjustableTransaction> selectedAdjust_;
};

}  // namespace kestrio
