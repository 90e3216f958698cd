#pragma once
// The online checkout's last step: the guest's name and note, the order's summary, card
// online or pay in the store, the inline card fields for a Magensa store, and one pay
// button. A flow finishes (snapshot, order cleared, onPaid) only once the order is placed;
// an approved charge is recorded and placed through the guest session, shown or not.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/utils/guest_quote.h"
#include "app/apps/online_order/widgets/checkout_panel.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class OnlineOrderSession;
class PublicStoreContext;
class SnackSink;

class OnlineOrderPaymentStep : public QWidget {
  Q_OBJECT
 public:
  using Inputs = OnlineOrderCheckoutPanel::PaymentStepInputs;
  enum class PayMethod { card, cash };
  struct Deps {
    // The session, the context and the backend must outlive every flow of the step.
    OnlineOrderSession* session = nullptr;
    PublicStoreContext* store = nullptr;
    GuestPaymentBackend* backend = nullptr;
    SnackSink* snacks = nullptr;
    CodePayCheckoutDeps checkout;
    // None: the new-total dialog.
    std::function<QCoro::Task<bool>(double amountDue)> confirmNewTotal;
  };

  OnlineOrderPaymentStep(Inputs inputs, Deps deps, QWidget* parent = nullptr);
  ~OnlineOrderPaymentStep() override;

  bool gatewayLoaded() const { return gatewayLoaded_; }
  bool processing() const { return processing_; }
  PayMethod payMethod() const { return payMethod_; }
  const QString& gateway() const { return gateway_; }
  bool ccConfigured() const { return ccConfigured_; }
  bool nameValid() const;
  bool cardFieldsReady() const;
  // What a press in card mode charges: the total the step shows.
  double cardAmount() const;
  // Whether the summary shows the backend's quote (else the device's estimate).
  bool quoted() const { return quote_.has_value(); }

  // The controls as drawn (tests and screenshots).
  QWidget* loadingView() const { return loading_; }
  QWidget* body() const { return body_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* noteField() const { return note_; }
  QLineEdit* cardNumberField() const { return number_; }
  QLineEdit* expiryField() const { return expiry_; }
  QLineEdit* cvvField() const { return cvv_; }
  QWidget* cardFields() const { return cardBox_; }
  QWidget* methodSelector() const { return methodBox_; }
  QPushButton* cardMethodButton() const { return cardMethod_; }
  QPushButton* cashMethodButton() const { return cashMethod_; }
  QLabel* notice() const { return notice_; }
  QPushButton* payButton() const { return pay_; }
  // The summary as drawn: the kind and time line, the delivery address, label and money text.
  QString serviceLine() const { return serviceLine_; }
  QString addressLine() const { return addressLine_; }
  std::vector<std::pair<QString, QString>> summaryRows() const { return rows_; }
  QString payLabel() const { return payLabel_; }
  // The message under a field; empty when none shows.
  QString fieldMessage(const QLineEdit* field) const;

  // Runs the form's checks and shows their texts; true when all pass.
  bool validateForm();

  // A running flow's own state; it outlives the step.
  struct Flow;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QCoro::Task<> fetchGatewayInfo();
  void redraw();
  void scheduleRedraw();
  void rebuildSummary(const Json& order);
  void press();
  std::shared_ptr<Flow> startFlow();

  Inputs in_;
  Deps deps_;
  std::shared_ptr<GuestCardPayments> payments_;
  std::unique_ptr<GuestQuotes> quotes_;
  std::optional<GuestQuote> quote_;
  std::optional<double> toldDue_;
  bool processing_ = false;
  bool redrawPending_ = false;
  PayMethod payMethod_ = PayMethod::cash;
  QString gateway_ = QStringLiteral("magensa");
  bool ccConfigured_ = false;
  bool gatewayLoaded_ = false;

  QWidget* loading_;
  QWidget* body_;
  QLineEdit* name_;
  QLabel* nameMsg_;
  QLineEdit* note_;
  QWidget* summaryHost_;
  QVBoxLayout* summaryLayout_;
  QWidget* summary_ = nullptr;
  QWidget* methodBox_;
  QPushButton* cardMethod_;
  QPushButton* cashMethod_;
  QLabel* notice_;
  QWidget* cardBox_;
  QLineEdit* number_;
  QLineEdit* expiry_;
  QLineEdit* cvv_;
  QLabel* numberMsg_;
  QLabel* expiryMsg_;
  QLabel* cvvMsg_;
  QPushButton* pay_;
  QString serviceLine_, addressLine_, payLabel_;
  std::vector<std::pair<QString, QString>> rows_;
};

}  // namespace kestrio
