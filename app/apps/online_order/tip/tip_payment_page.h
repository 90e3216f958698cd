#pragma once
// The page a receipt's tip link opens: the order's total, three tip presets or a custom
// amount, and the tip paid by card through "tip-checkout": typed here for Magensa, or
// on the hosted checkout for every other gateway. No sign-in.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/apps/online_order/widgets/card_fields_widget.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;

namespace kestrio {

// The custom amount as typed, cut to its longest leading part of digits, an optional
// point and at most two decimals ("12.345" gives "12.34", "a1" gives "").
QString tipAmountInput(const QString& typed);
// "$" and the amount to the cent, halves away from zero: what "tip-checkout" charges.
QString tipMoney(double amount);

// One preset tile: its percentage over the amount; the selected tile in the primary colour.
class TipPresetButton : public QPushButton {
  Q_OBJECT
 public:
  TipPresetButton(QString label, double amount, QWidget* parent = nullptr);
  double amount() const { return amount_; }
  QString label() const { return label_; }
  bool selected() const { return selected_; }
  void setAmount(double amount);
  void setSelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  double amount_;
  bool selected_ = false;
  double tone_ = 0;  // 0 unselected .. 1 selected, animated
  QVariantAnimation* fade_;
};

class TipPaymentPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    std::shared_ptr<GuestPaymentBackend> backend;
    CodePayCheckoutDeps checkout;  // launcher, timers and snacks of the hosted checkout
    QString publicWebBase;         // the return address's base
  };
  TipPaymentPage(QString storeId, QString orderId, QString seq, Deps deps, QWidget* parent = nullptr);
  ~TipPaymentPage() override;

  const QString& storeId() const { return storeId_; }
  const QString& orderId() const { return orderId_; }
  const QString& seq() const { return seq_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& loadError() const { return loadError_; }
  bool paid() const { return paid_; }
  bool paying() const { return paying_; }
  const std::optional<QString>& paymentError() const { return paymentError_; }
  bool gatewayKnown() const { return gatewayKnown_; }
  const QString& dailySeq() const { return dailySeq_; }
  double orderTotal() const { return orderTotal_; }
  double tipAmount() const;
  bool isMagensa() const { return gateway_ == QLatin1String("magensa"); }
  bool canPay() const;

  // What is shown, for the tests and the screenshots.
  QList<TipPresetButton*> presets() const { return presets_; }
  QCheckBox* customBox() const { return customBox_; }
  QLineEdit* customField() const { return customField_; }
  QLineEdit* nameField() const { return cardFields_->nameField(); }
  QLineEdit* numberField() const { return cardFields_->numberField(); }
  QLineEdit* expiryField() const { return cardFields_->expiryField(); }
  QLineEdit* cvvField() const { return cardFields_->cvvField(); }
  QWidget* cardSection() const { return cardSection_; }
  QPushButton* payButton() const { return pay_; }
  QString storeNameText() const;
  QString orderText() const;
  QString totalText() const;
  QString errorBoxText() const;  // empty while no payment error is shown
  QString shownText() const;     // the load error or the thank-you lines
  // The message under a card field, empty while it is accepted.
  QString messageOf(const QLineEdit* field) const { return cardFields_->messageOf(field); }

  QCoro::Task<> payTip();

 signals:
  // Loading, the gateway or a payment attempt has ended.
  void changed();

 private:
  QCoro::Task<> loadOrderInfo();
  QCoro::Task<> fetchGateway();
  QWidget* buildForm();
  QWidget* buildCardSection(QWidget* parent);
  void failPayment(const QString& text);
  void render();

  QString storeId_, orderId_, seq_;
  Deps deps_;
  std::shared_ptr<GuestCardPayments> payments_;

  bool loading_ = true;
  std::optional<QString> loadError_;
  QString storeName_, dailySeq_;
  double orderTotal_ = 0;
  QString gateway_;
  bool gatewayKnown_ = false;
  std::optional<double> preset_;
  bool custom_ = false;
  bool paying_ = false;
  bool paid_ = false;
  std::optional<QString> paymentError_;

  QStackedLayout* stack_;
  QWidget* progressPage_;
  QLabel* shownLabel_;
  QWidget* shownPage_;
  QLabel* paidIcon_;
  QLabel* paidTitle_;
  QWidget* formPage_ = nullptr;
  QLabel* storeNameLabel_ = nullptr;
  QLabel* order_ = nullptr;
  QLabel* total_ = nullptr;
  QList<TipPresetButton*> presets_;
  QCheckBox* customBox_ = nullptr;
  QLineEdit* customField_ = nullptr;
  QWidget* cardSection_ = nullptr;
  CardFieldsWidget* cardFields_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* pay_ = nullptr;
};

}  // namespace kestrio
