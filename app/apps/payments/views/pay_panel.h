#pragma once
// The tender panel beside the ticket on the pay page: the amount fields, the keypad,
// the quick amounts, the ticket's payments and one pay button per method. Its logic
// holds every amount; the panel redraws from it.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/apps/payments/views/pay_panel_logic.h"

class QPushButton;
class QVBoxLayout;

namespace kestrio {

class PayPanel : public QWidget {
  Q_OBJECT
 public:
  // How the panel asks who is tendering or voiding; the store's PIN pads by default.
  struct Access {
    // The authorised employee; none when refused.
    std::function<QCoro::Task<std::optional<QString>>(QString permissionKey)> authorizeMethod;
    std::function<QCoro::Task<bool>()> requireVoidAuth;
  };

  PayPanel(PayPanelContext context, std::string orderId, int idx, std::int64_t balanceCents,
           PayPanelLogic::EventFn onEvent, QWidget* parent = nullptr);
  ~PayPanel() override;

  void setAccess(Access access) { access_ = std::move(access); }
  // The pay page hands a new balance after the order changed.
  void setBalanceCents(std::int64_t cents);
  PayPanelLogic& logic() { return *_logic; }

  // A tap on a method's button, or on "Points".
  QCoro::Task<> tapMethod(PayMethod method);
  QCoro::Task<> tapPoints();
  QCoro::Task<> _handleCreditVoid(std::string paymentId, std::string transId, Json extInfo, std::string gateway);
  // The ticket's record of that id as the panel holds it now; null when none.
  Json _paymentRecord(const std::string& paymentId) const;
  // The ticket's record of that id when it is a guest's online card payment; null otherwise.
  Json _onlineRecord(const std::string& paymentId) const;
  QCoro::Task<> _handleCreditTip(std::string paymentId, std::string transId, Json extInfo, std::string gateway);
  // A card sale whose answer never came, found not charged on the terminal.
  QCoro::Task<> _markNotCharged(std::string paymentId);
  // An unknown card record whose sale still runs on another device: told, and true.
  QCoro::Task<bool> _unknownSaleRunsElsewhere();

  // What the panel shows, for tests and screenshots.
  QPushButton* payButton(PayMethod method) const;
  QPushButton* pointsButton() const;
  // The badge number of a method's button; 0 when none shows.
  int badge(PayMethod method) const;
  // The action row's controls of the selected card, in order.
  QStringList selectedActions() const;
  // Rebuilds now rather than on the next turn of the loop.
  void refreshNow();

 private:
  void scheduleRefresh();
  void build();
  QWidget* buildFields(QWidget* parent);
  QWidget* _buildKeypad(QWidget* parent);
  QWidget* _buildQuickAmountsRow(QWidget* parent);
  QWidget* _buildPaymentRecords(QWidget* parent);
  QWidget* _buildBottomPayRow(QWidget* parent);
  QWidget* _buildTileActions(const Json& record, QWidget* parent);
  Json ticketPayments() const;
  void snack(const QString& message, bool success);
  QCoro::Task<bool> authorized(QString permissionKey);

  PayPanelContext context_;
  std::unique_ptr<PayPanelLogic> _logic;
  std::int64_t balanceCents_;
  Access access_;
  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  bool refreshQueued_ = false;
  // The method selected when the row was last drawn.
  PayMethod drawnMethod_ = PayMethod::cash;
};

}  // namespace kestrio
