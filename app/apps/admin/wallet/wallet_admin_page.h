#pragma once
// The store's points wallet: the balance of each wallet type, the ledger page by page,
// the prices of the services paid with points, buying points through the hosted card
// checkout, and the hand-made credit of a super administrator. Everything is read from
// the backend on each load; nothing is kept beyond the page.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/kestrio_online/widgets/codepay_checkout_dialog.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AppBar;
class SnackBarHost;
class StoreSettingsSession;
class StoreShell;
class TimerFactory;
struct AdminPageContext;
struct AppBarActions;

// "Buy Points": chips of whole dollars and a typed amount; closes accepted with it.
class WalletBuyPointsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WalletBuyPointsDialog(QWidget* parent = nullptr, l10n::AppLocalizations texts = l10n::AppLocalizations());
  double amount() const { return amount_; }
  QLineEdit* amountField() const { return field_; }
  QLabel* pointsLabel() const { return points_; }
  QPushButton* payButton() const { return pay_; }
  QPushButton* cancelButton() const { return cancel_; }
  const std::vector<QPushButton*>& chips() const { return chips_; }

 private:
  void setAmount(double amount);
  l10n::AppLocalizations texts_;
  double amount_ = 1;
  QLineEdit* field_ = nullptr;
  QLabel* points_ = nullptr;
  QPushButton* pay_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::vector<QPushButton*> chips_;
};

// What the manual credit dialog was left with when "Add Points" closed it.
struct WalletManualCredit {
  QString walletType;
  QString amount;  // as typed
  QString note;    // as typed
};

// "Add Points": wallet type, amount and note; accepted by "Add Points".
class WalletAddPointsDialog : public QDialog {
  Q_OBJECT
 public:
  explicit WalletAddPointsDialog(QWidget* parent = nullptr,
                                 const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  WalletManualCredit credit() const;
  QComboBox* typeBox() const { return type_; }
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* noteField() const { return note_; }
  QPushButton* addButton() const { return add_; }

 private:
  QComboBox* type_ = nullptr;
  QLineEdit* amount_ = nullptr;
  QLineEdit* note_ = nullptr;
  QPushButton* add_ = nullptr;
};

using WalletCheckout =
    std::function<QCoro::Task<bool>(QString url, QWidget* page, QString paymentId, CodePayCheckoutOptions options)>;

struct WalletAdminPageDeps {
  StoreShell* shell = nullptr;
  supabase::SupabaseClient* client = nullptr;  // none: every load fails
  QString storeId;
  std::function<void()> back;  // to the admin home
  std::shared_ptr<AppBarActions> actions;
  const StoreSettingsSession* storeSettings = nullptr;
  // The dialogs' answers; the defaults open them modal over the page.
  std::function<std::optional<double>(QWidget* page)> askAmount;
  std::function<std::optional<WalletManualCredit>(QWidget* page)> askCredit;
  // The hosted checkout; the default is CodePayCheckoutDialog::show with checkoutDeps.
  WalletCheckout checkout;
  CodePayCheckoutDeps checkoutDeps;
  TimerFactory* timers = nullptr;  // the wait before the last check; none: Qt's
};

class WalletAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit WalletAdminPage(WalletAdminPageDeps deps, QWidget* parent = nullptr);
  ~WalletAdminPage() override;

  QCoro::Task<> _loadData();
  QCoro::Task<> _loadMoreTransactions();
  QCoro::Task<> _showBuyPointsDialog();
  QCoro::Task<> _processPayment(double amount);
  QCoro::Task<> _showAddPointsDialog();
  QCoro::Task<std::optional<QString>> checkWalletPaymentStatus(QString paymentId);

  bool loading() const { return loading_; }
  const std::optional<QString>& error() const { return error_; }
  bool superAdmin() const { return superAdmin_; }
  int pageIndex() const { return pageIndex_; }
  std::int64_t total() const { return total_; }
  const std::optional<Json>& balance() const { return balance_; }
  const std::vector<Json>& transactions() const { return transactions_; }
  const std::vector<Json>& services() const { return services_; }
  QString lastSnack() const { return lastSnack_; }
  QTabWidget* tabs() const { return tabs_; }
  QWidget* balanceContent() const { return balanceContent_; }
  QWidget* transactionsContent() const { return transactionsContent_; }
  QWidget* servicesContent() const { return servicesContent_; }
  QLabel* errorLabel() const { return errorLabel_; }
  QPushButton* retryButton() const { return retry_; }
  QToolButton* refreshButton() const { return refresh_; }
  QPushButton* buyButton() const { return buy_; }
  QPushButton* manualAddButton() const { return manualAdd_; }
  QLabel* totalBalanceLabel() const { return totalBalance_; }
  QLabel* totalLabel() const { return totalLabel_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  void changePage(int delta);

 signals:
  void loaded();
  void purchaseFinished();
  void lastCheckDue();

 private:
  void render();
  void _buildBalanceTab();
  void _buildTransactionsTab();
  void _buildServicesTab();
  QWidget* _buildWalletCard(const Json& wallet);
  QWidget* _buildTransactionCard(const Json& tx);
  QWidget* _buildServiceCard(const Json& service);
  void updatePager();
  void _showSnack(const QString& text);
  QCoro::Task<> wait(int ms);
  const l10n::AppLocalizations& texts() const;

  WalletAdminPageDeps deps_;
  bool loading_ = true;
  std::optional<QString> error_;
  bool superAdmin_ = false;
  int pageIndex_ = 0;
  std::int64_t total_ = 0;
  std::optional<Json> balance_;
  std::vector<Json> transactions_;
  std::vector<Json> services_;
  QString lastSnack_;

  AppBar* bar_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QPushButton* retry_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QWidget* balanceContent_ = nullptr;
  QVBoxLayout* balanceColumn_ = nullptr;
  QWidget* transactionsContent_ = nullptr;
  QVBoxLayout* transactionsColumn_ = nullptr;
  QWidget* servicesContent_ = nullptr;
  QVBoxLayout* servicesColumn_ = nullptr;
  QPushButton* buy_ = nullptr;
  QPushButton* manualAdd_ = nullptr;
  QLabel* totalBalance_ = nullptr;
  QLabel* totalLabel_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
};

// The page over the open store; null outside an open store.
QWidget* buildWalletAdminPage(const AdminPageContext& context);

}  // namespace kestrio
