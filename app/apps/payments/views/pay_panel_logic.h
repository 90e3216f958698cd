#pragma once
// The money side of the pay panel for one ticket of an open order (the whole order,
// idx -1, or one split ticket): the balance, the customer pay typed on the keypad,
// what a payment by the selected method applies, its cash discount and the change,
// the quick amounts, and the tender flow from a pay tap to the recorded payment.
// Money the panel keeps is integer cents; amounts read from the order are dollars.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/ecr/ecr_context.h"
#include "app/apps/ecr/ecr_models.h"
#include "app/apps/payments/models/pay_method.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/domain/orders/cd_utils.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio {

class CouponService;
class CustDispHelper;
class CustomerService;
class GiftCardService;
class MsgSession;
class OrderSession;
class PaymentRecorder;
class PayPanelPrinting;
class SnackSink;
class StoreContext;

// The store's language now, English outside a store.
l10n::AppLocalizations payPanelTexts(const StoreContext* store);
// A pay panel message in the store's language, "{}" taken by the values in order;
// English outside a store.
QString payPanelSaid(const StoreContext* store, const char* key, const QStringList& values = {});
class StoreTaskOwner;

// What the panel's screen gives its logic. Absent services skip what needs them.
struct PayPanelContext {
  OrderSession* orders = nullptr;
  StoreContext* store = nullptr;
  MsgSession* messages = nullptr;  // the customer display's channel
  GiftCardService* giftCards = nullptr;
  CouponService* coupons = nullptr;
  CustomerService* customers = nullptr;  // the store's customer records
  PayPanelPrinting* printing = nullptr;
  SnackSink* snacks = nullptr;
  // The store's bar over every screen: a word that must still be seen once the panel has
  // left for the next screen. None: the panel's own.
  SnackSink* storeSnacks = nullptr;
  // The store's recorder of money outcomes and its task owner: what a tender took is
  // written there, whatever becomes of the panel.
  PaymentRecorder* recorder = nullptr;
  StoreTaskOwner* tasks = nullptr;
  // The panel: dialogs open over its window; once it is gone no snack is shown.
  QPointer<QWidget> panel;
  // The card terminal's link and PAX service (store and view are taken from above).
  EcrContext ecr;
  // The employee whose PIN opened the panel: its tenders' cashier unless a tender's own
  // PIN names another.
  std::string openedBy;
};

// One text field of the panel, with its selection.
struct PanelField {
  QString text;
  int selectionStart = 0;
  int selectionEnd = 0;
};

class PayPanelLogic {
 public:
  using EventFn = std::function<QCoro::Task<Json>(Json event)>;

  PayPanelLogic(PayPanelContext context, std::string orderId, int idx, std::int64_t balanceCents, EventFn onEvent,
                std::function<void()> onChanged);
  ~PayPanelLogic();

  // Amounts.
  void calc();
  void calcCash();
  void calcCredit();
  void initCustPay();
  std::vector<std::int64_t> computeQuickAmounts() const;
  static bool is3rdParty(const std::optional<Json>& ticket);
  static QString formatCents(std::int64_t cents);

  // Customer-pay input.
  void setCustPayCents(std::int64_t cents, bool keepSelection = false);
  void appendDigit(int digit);
  void appendDoubleZero();
  void backspace();
  void handleCustPayTextChange(const QString& text);
  void selectAllInCustPayField();

  void updateBalance(std::int64_t cents);
  void postFrameCallback();
  void onMethodChanged(PayMethod method);
  void dispose();

  // The tender flow. A tap while a tender runs does nothing.
  QCoro::Task<> handlePay(PayMethod method);
  Json _createPaymentTemplate(PayMethod method) const;
  // The employee whose PIN authorised the next tender: its cashier, in place of the
  // station's server; empty when none was asked.
  void setAuthorizedBy(std::string employee) { authorizedBy_ = std::move(employee); }
  QCoro::Task<> _postPay(Json record, PayMethod method);
  // What follows a payment once the recorder has written it (or kept it).
  QCoro::Task<> _afterRecorded(Json record, PayMethod method, RecordedPayment done, std::shared_ptr<QString> printed);
  QCoro::Task<> _printReceipt();
  QCoro::Task<> _printMerchantCopy(std::optional<std::string> paymentId = std::nullopt, bool skipCustomerCopy = false);
  QCoro::Task<> _showUnsupportedPaymentMethodDialog(PayMethod method);

  // Tenders: each completes the template into an approved or a declined record.
  QCoro::Task<Json> _handleOnlinePay(Json record);
  QCoro::Task<Json> _handleOnHousePay(Json record);
  QCoro::Task<Json> _handleGiftCardPay(Json record);
  QCoro::Task<Json> _handlePointsPay(Json record);
  QCoro::Task<Json> _handleCreditCardPay(Json record);
  // A sale on the station's terminal through the store's card sale, to its end.
  QCoro::Task<> _payByTerminal(Json record, PaymentProvider provider);
  static Json _serializeRawResponse(const Json& raw);
  // The card terminal layer over this panel.
  EcrContext ecrContext() const;

  // Payment records of the panel's ticket.
  QCoro::Task<> handleVoidPayment(std::string paymentId);
  QCoro::Task<> handlePrintPaymentTile(std::string method, std::string transId);
  // `chargedAfterClose`: where a charge goes that completes after the dialog has gone.
  QCoro::Task<std::optional<Json>> _showGiftCardPayDialog(std::function<void(Json)> chargedAfterClose = {},
                                                          std::function<Json(Json)> recordFor = {});
  QCoro::Task<std::optional<Json>> _showPointsPayDialog(std::function<void(Json)> chargedAfterClose = {},
                                                        std::function<Json(Json)> recordFor = {});

  // Customer display.
  CustDispHelper* _custDisp();
  void _cdBroadcast(const QString& status);

  // State, for the panel and tests.
  const std::string& orderId() const { return orderId_; }
  int idx() const { return idx_; }
  PayMethod method() const { return _method; }
  std::int64_t balanceCents() const { return _balanceCents; }
  std::int64_t custPayCents() const { return _custPayCents; }
  std::int64_t changeCents() const { return _changeCents; }
  double cdAmount() const { return _cdAmount; }
  double payAmount() const { return _payAmount; }
  const std::vector<std::int64_t>& quickAmounts() const { return _quickAmounts; }
  bool tenderRunning() const { return tenderRunning_; }
  bool custPayFocused() const { return custPayFocused_; }
  const PanelField& balanceController() const { return balanceController_; }
  const PanelField& payCashController() const { return payCashController_; }
  const PanelField& custPayController() const { return custPayController_; }
  const PanelField& tenderController() const { return tenderController_; }
  const PanelField& cdController() const { return cdController_; }
  const std::optional<std::string>& selectedPaymentId() const { return _selectedPaymentId; }
  // Also redraws the panel.
  void setSelectedPaymentId(std::optional<std::string> id);
  const PayPanelContext& context() const { return context_; }
  // The panel's ticket as the order session holds it now.
  std::optional<Json> ticket() const { return readTicket(); }

 private:
  void _initialize();
  std::optional<Json> readTicket() const;
  void setTypedCustPay(std::int64_t cents);
  bool custPaySelected() const;
  CdCalculationResult computeAmounts(const std::optional<Json>& ticket) const;
  double taxTotal(const std::optional<Json>& ticket) const;
  bool cashTaxIncluded(const std::optional<Json>& ticket) const;
  void snack(const QString& message, std::optional<QColor> background = std::nullopt, std::optional<int> ms = {});
  // The same on the store's bar, which the screen after the panel still shows.
  void snackAfterPanel(const QString& message, std::optional<QColor> background = std::nullopt);
  QCoro::Task<> _handleGiftCardVoid(std::string paymentId, Json record);
  QWidget* dialogParent() const;
  std::string ticketNumber(const std::optional<Json>& ticket) const;
  // Records `record` through the store's recorder without the panel: for a charge that
  // completed after the panel went.
  std::function<void(Json record)> recordWithoutPanel(PayMethod method) const;
  // The card copies (and the additional receipt) after a card payment, as a step of the
  // recorder's task; `printed` takes their outcome.
  PaymentRecorder::SideStep cardCopiesStep(std::shared_ptr<QString> printed) const;

  PayPanelContext context_;
  std::string orderId_;
  std::string authorizedBy_;
  int idx_;
  std::int64_t initialBalanceCents_;
  EventFn onEvent_;
  std::function<void()> onChanged_;

  PanelField balanceController_, payCashController_, custPayController_, tenderController_, cdController_;
  bool custPayFocused_ = false;

  std::int64_t _balanceCents = 0;
  std::int64_t _custPayCents = 0;
  PayMethod _method = PayMethod::cash;
  std::vector<std::int64_t> _quickAmounts;
  std::int64_t _changeCents = 0;
  double _cdAmount = 0;
  double _payAmount = 0;
  std::optional<std::string> _selectedPaymentId;
  std::shared_ptr<CustDispHelper> _custDispHelper;
  bool _custDispResolved = false;
  bool _isCustomerPay = false;

  bool tenderRunning_ = false;
  bool disposed_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kestrio
