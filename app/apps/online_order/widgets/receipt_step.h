#pragma once
// The confirmation of a finished online order: its number, store, service, items, totals
// and how it is paid, and below them a receipt by e-mail or text message as far as the
// store allows.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

#include "app/apps/online_order/widgets/checkout_panel.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class SmsDisclosure;

class OnlineOrderReceiptStep : public QWidget {
  Q_OBJECT
 public:
  using Inputs = OnlineOrderCheckoutPanel::ReceiptStepInputs;
  enum class Mode { choose, email, sms, sending, sent };
  // Sends the receipt to `to`; a failure is thrown with the text the guest sees.
  using Sender = std::function<QCoro::Task<>(bool isEmail, QString to, Json order, QString storeId, QString storeName)>;
  struct Deps {
    Sender send;
    QString websiteBase;  // the SMS consent row's links
  };
  // The receipts' public forms over the guest's backend client.
  static Sender publicSender(supabase::SupabaseClient& client, QString publicWebBase);
  // The four providers offered as chips, in their order.
  static const QStringList& emailDomains();

  OnlineOrderReceiptStep(Inputs inputs, Deps deps, QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  const std::optional<QString>& error() const { return error_; }
  bool smsConsent() const { return smsConsent_; }

  // The controls as drawn (tests and screenshots); the section's are none outside its modes.
  QPushButton* closeButton() const { return close_; }
  QLabel* orderNumberLabel() const { return orderNo_; }
  QLabel* paymentStatusLabel() const { return status_; }
  QLabel* paymentLine() const { return payLine_; }
  QWidget* receiptSection() const { return section_; }
  QPushButton* emailButton() const { return emailBtn_; }
  QPushButton* textButton() const { return textBtn_; }
  QLineEdit* contactField() const { return contact_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* sendButton() const { return send_; }
  SmsDisclosure* consentRow() const { return consent_; }
  std::vector<QPushButton*> chips() const { return chips_; }
  QString sectionText() const;  // the text of the section's state line ("Sending receipt...", "Receipt sent!")
  std::vector<std::pair<QString, QString>> totals() const { return totals_; }
  std::vector<QString> itemLines() const { return items_; }

  void setMode(Mode mode);
  QCoro::Task<> sendReceipt(bool isEmail);

 private:
  void buildSection();
  bool canSend() const;

  Inputs in_;
  Deps deps_;
  Mode mode_ = Mode::choose;
  QString contactText_;
  std::optional<QString> error_;
  bool smsConsent_ = false;

  QPushButton* close_;
  QLabel* orderNo_ = nullptr;
  QLabel* status_;
  QLabel* payLine_;
  QVBoxLayout* sectionLayout_ = nullptr;
  QWidget* section_ = nullptr;
  QWidget* sectionBody_ = nullptr;
  QPushButton* emailBtn_ = nullptr;
  QPushButton* textBtn_ = nullptr;
  QLineEdit* contact_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* send_ = nullptr;
  SmsDisclosure* consent_ = nullptr;
  QLabel* stateLine_ = nullptr;
  std::vector<QPushButton*> chips_;
  std::vector<std::pair<QString, QString>> totals_;
  std::vector<QString> items_;
};

}  // namespace kestrio
