#pragma once
// The page a guest sees after scanning a table's code: the store's menu, the guest's
// cart beside it (wide) or in a sheet (narrow), and the button that sends the order to
// the store round by round. Without a table it works as a counter menu.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kestrio_online/guest_page_core.h"
#include "app/apps/kestrio_online/utils/menu_data_helper.h"

class QDialog;
class QFrame;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class AccordionMenuView;
class BottomSheet;
class GuestPaymentBackend;
class MenuSession;
class OneTimeCodeClient;
class OnlineOrderSession;
class PublicStoreContext;
class ScanAndOrderCartPane;
class SnackBarHost;

class ScanAndOrderPage : public GuestPageBase {
  Q_OBJECT
 public:
  struct Deps {
    std::function<Json()> currentUser;   // the guest client's signed-in user
    OneTimeCodeClient* codes = nullptr;  // the verification gate's codes
    GuestPaymentBackend* payments = nullptr;
    QString publicWebBase;
    QString websiteBase;              // the SMS consent row's links
    std::function<void(QString)> go;  // the back arrow's navigation
    std::function<void()> haptic;     // none: the platform's
  };

  // The session, the context and the menu belong to the store boundary above the page.
  ScanAndOrderPage(QString storeId, std::optional<QString> tableId, OnlineOrderSession& session,
                   PublicStoreContext& store, MenuSession* menu, Deps deps, QWidget* parent = nullptr);
  ~ScanAndOrderPage() override;

  const std::vector<MenuCategory>& categories() const { return categories_; }
  bool loadingTableOrder() const { return loadingTableOrder_; }

  // True when the order reached the store.
  QCoro::Task<bool> placeOrder(bool withCreditPayment = false);
  // What placing asks of the guest before it sends (the sign-in, a phone the store wants);
  // false when the guest stopped there. Asked before a card pays first, too.
  QCoro::Task<bool> askGuestBeforePlacing();
  QCoro::Task<bool> promptPhoneForOrder();
  bool isPhoneRequired() const;

  // What the page shows, as last drawn.
  QString title() const;
  QToolButton* backButton() const { return back_; }
  QToolButton* languageButton() const { return language_; }
  QToolButton* themeButton() const { return theme_; }
  QToolButton* overflowButton() const { return overflow_; }
  QToolButton* cartButton() const { return cart_; }
  QLabel* cartBadge() const { return cartBadge_; }
  QWidget* banner() const { return banner_; }
  QLabel* loadingText() const { return loadingText_; }
  QLabel* emptyText() const { return emptyMenu_; }
  // Shown in place of the menu when the table's link came without its token.
  QLabel* badLinkText() const { return badLink_; }
  QWidget* shownMenuArea() const;
  bool tableLinkInvalid() const;
  AccordionMenuView* menuView() const { return accordion_; }
  QWidget* cartArea() const { return cartArea_; }
  ScanAndOrderCartPane* cartPane() const { return cartPane_; }
  QFrame* bottomBar() const { return bottomBar_; }
  QLabel* bottomBarLabel() const { return bottomBar_->label(); }
  QLabel* bottomBarBadge() const { return bottomBar_->badge(); }
  QDialog* phonePrompt() const;
  void redrawNow() override;
  void nextTheme();
  // Gives the page the named theme's palette and page colour ("cafe", "dark", else modern).
  void applyTheme(const QString& name);

 private:
  // The mechanics' view.
  QCoro::Task<bool> openVerificationSheet(QString storeName,
                                          std::function<void(QString, std::optional<QString>)> onVerified) override;
  void openCartSheet(GuestPaymentSettings payment) override;

  QCoro::Task<> initializeOrderForTable();
  QCoro::Task<> runCartSheet(GuestPaymentSettings payment);
  void loadMenuData();
  QWidget* buildAppBar() override;
  void buildBody(QVBoxLayout* column) override;
  void placeCartArea(bool shown);
  void fillCartInputs(ScanAndOrderCartPane& pane, const GuestPaymentSettings& payment, bool inSheet);
  ScanAndOrderCartPane* makeCartPane(const GuestPaymentSettings& payment, bool inSheet, QWidget* parent);

  Deps deps_;
  std::vector<MenuCategory> categories_;
  bool loadingTableOrder_ = false;
  bool cartShown_ = false;

  QFrame* appBar_ = nullptr;
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* language_ = nullptr;
  QToolButton* theme_ = nullptr;
  QToolButton* overflow_ = nullptr;
  QToolButton* cart_ = nullptr;
  QLabel* cartBadge_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QLabel* bannerIcon_ = nullptr;
  QStackedWidget* menuArea_ = nullptr;
  QWidget* loadingPage_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QLabel* emptyMenu_ = nullptr;
  QWidget* noMenu_ = nullptr;
  QLabel* badLink_ = nullptr;
  AccordionMenuView* accordion_ = nullptr;
  QWidget* cartArea_ = nullptr;
  ScanAndOrderCartPane* cartPane_ = nullptr;
  QPropertyAnimation* cartAnimation_ = nullptr;
  GuestCartBar* bottomBar_ = nullptr;
  QPointer<QDialog> phonePrompt_;
};

}  // namespace kestrio
