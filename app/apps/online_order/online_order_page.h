#pragma once
// A store's web ordering page: the menu (an accordion when narrow, categories beside
// their items when wide), the guest's cart beside it or in a sheet, the checkout for
// pickup or delivery, the account menu with the guest's profile, and placing the order.
// The guest proves a phone or e-mail address once before the first add.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/kestrio_online/guest_page_core.h"
#include "app/apps/kestrio_online/utils/menu_data_helper.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/online_order/widgets/checkout_panel.h"

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AccordionMenuView;
class BottomSheet;
class Clock;
class GuestPaymentBackend;
class MenuSession;
class NetworkImage;
class NetworkImageLoader;
class OneTimeCodeClient;
class OnlineOrderProfilePage;
class OnlineOrderSession;
class PublicStoreContext;
class ScanAndOrderCartPane;
class SnackBarHost;
class StoreProviders;
class TimerFactory;

class OnlineOrderPage : public GuestPageBase {
  Q_OBJECT
 public:
  struct Deps {
    std::function<Json()> currentUser;       // the guest client's signed-in user
    std::function<QCoro::Task<>()> signOut;  // its sign-out; failures are ignored
    OneTimeCodeClient* codes = nullptr;      // the verification gate's codes
    GuestPaymentBackend* backend = nullptr;  // the guest procedures and functions
    supabase::SupabaseClient* client = nullptr;  // the guest's client: the receipts it sends
    QString publicWebBase;
    QString websiteBase;              // the SMS consent row's links
    std::function<void(QString)> go;  // navigation to another location
    std::function<void()> haptic;     // none: the platform's
    NetworkImageLoader* images = nullptr;  // none: the shared loader
    TimerFactory* timers = nullptr;        // the checkout's; none: Qt timers
    Clock* clock = nullptr;                // the checkout's; none: the system clock
    // The checkout's payment and receipt steps; none: the panel's own.
    std::function<QWidget*(OnlineOrderCheckoutPanel::PaymentStepInputs)> paymentStep;
    std::function<QWidget*(OnlineOrderCheckoutPanel::ReceiptStepInputs)> receiptStep;
    std::shared_ptr<void> keep;  // what the pointers above live in
  };

  // The session, the context and the menu belong to the store boundary above the page.
  OnlineOrderPage(QString storeId, OnlineOrderSession& session, PublicStoreContext& store, MenuSession* menu,
                  Deps deps, QWidget* parent = nullptr);
  ~OnlineOrderPage() override;

  // The page over what the site's boundary provides, with the guest client's codes,
  // procedures and sign-in; none when the context or the session is missing.
  struct Env {
    QString publicWebBase;
    QString websiteBase;
    std::function<void(QString)> go;
  };
  static OnlineOrderPage* create(const QString& storeId, StoreProviders& providers, Env env,
                                 QWidget* parent = nullptr);

  // Identity and start-up.
  bool isOtpRequired() const;
  void tryRestoreSession();
  void onVerified(const QString& contact, const std::optional<QString>& email);
  QCoro::Task<> loadCustomerProfile();
  void tryRestoreDraftOrder();
  bool isOnlineOpen() const;
  QCoro::Task<> logout();
  bool started() const { return started_; }

  // Menu.
  const std::vector<MenuCategory>& categories() const { return categories_; }
  const std::optional<std::string>& selectedCategoryId() const { return selectedCategoryId_; }
  const std::vector<Json>& categoryItems() const { return categoryItems_; }
  void selectCategory(const std::string& categoryId);

  // Cart and checkout.
  std::optional<Json> storeHours() const;
  int slotIntervalMinutes() const;
  int leadTimeMinutes() const;
  bool pickupEnabled() const;
  bool deliveryEnabled() const;
  void toggleCart();
  // The cart pane's place action: opens the checkout (closing and reopening the sheet).
  void openCheckout(bool inSheet);
  void checkoutBack();
  void checkoutChanged(const OnlineOrderCheckoutPanel::Changed& values);
  // True when the order reached the store.
  QCoro::Task<bool> placeOrder(bool withCreditPayment = false);
  void resetAfterOrder();
  QCoro::Task<> clearTicket();
  QCoro::Task<> handleReorder(std::vector<Json> lines, std::optional<Json> orderCustomer);

  bool showCheckout() const { return showCheckout_; }
  bool showProfile() const { return showProfile_; }
  void setShowProfile(bool shown);
  QString serviceKind() const { return QString::fromStdString(m_->serviceKind); }
  bool isAsap() const { return isAsap_; }
  const std::optional<QDateTime>& serviceTime() const { return serviceTime_; }
  QStringList address() const { return {addr1_, addr2_, city_, state_, zip_}; }
  void setAddress(const QStringList& fields);
  const std::optional<Json>& customerProfile() const { return customerProfile_; }

  // What the page shows, as last drawn.
  QString title() const;
  QToolButton* backButton() const { return back_; }
  QWidget* titleArea() const { return titleArea_; }
  NetworkImage* storeIcon() const { return icon_; }
  QLabel* storeIconGlyph() const { return iconGlyph_; }
  QToolButton* cartButton() const { return cart_; }
  QLabel* cartBadge() const { return cartBadge_; }
  QToolButton* moreButton() const { return more_; }
  QMenu* accountMenu() const { return accountMenu_; }
  // The account menu's entries as drawn: their values ("profile", "language", "logout").
  QStringList accountEntries() const;
  void chooseAccountEntry(const QString& value);
  QWidget* banner() const { return banner_; }
  QLabel* emptyText() const { return emptyMenu_; }
  AccordionMenuView* menuView() const;
  QWidget* desktopMenu() const;
  struct CategoryRow {
    QPushButton* button = nullptr;
    QLabel* name = nullptr;
    QLabel* badge = nullptr;  // hidden without a count
  };
  const std::vector<CategoryRow>& categoryRows() const { return categoryRows_; }
  QLabel* categoryTitle() const { return catTitle_; }
  QLabel* categoryCount() const { return catCount_; }
  QLabel* itemsText() const { return itemsText_; }
  const std::vector<QPointer<QWidget>>& itemTiles() const { return tiles_; }
  QWidget* cartColumn() const { return cartArea_; }
  ScanAndOrderCartPane* cartPane() const { return cartPane_; }
  OnlineOrderCheckoutPanel* checkoutPanel() const { return checkout_; }
  OnlineOrderCheckoutPanel* sheetCheckoutPanel() const { return sheetCheckout_; }
  OnlineOrderProfilePage* profilePage() const;
  QFrame* cartBar() const { return bottomBar_; }
  QLabel* cartBarLabel() const { return bottomBar_->label(); }
  QLabel* cartBarBadge() const { return bottomBar_->badge(); }
  int sheetsOpened() const { return sheetsOpened_; }
  void redrawNow() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The mechanics' view.
  QCoro::Task<bool> openVerificationSheet(QString storeName,
                                          std::function<void(QString, std::optional<QString>)> onVerified) override;
  void openCartSheet(GuestPaymentSettings payment) override;

  void start();
  void loadMenuData();
  void loadItemsForCategory(const std::string& categoryId);
  QWidget* buildAppBar() override;
  void buildBody(QVBoxLayout* column) override;
  void drawAppBar(int lines, bool compact);
  void drawAccountMenu();
  void drawMenuArea(const std::optional<Json>& snapshot, bool wide, bool compact);
  void drawDesktopMenu(const std::optional<Json>& snapshot);
  QWidget* buildMenuItemTile(const std::optional<Json>& snapshot, const Json& item,
                             const std::map<std::string, int>& itemCounts, QWidget* parent);
  void drawCheckoutBody(const GuestPaymentSettings& payment);
  void drawProfile();
  QCoro::Task<> runCartSheet(GuestPaymentSettings payment);
  void fillCartInputs(ScanAndOrderCartPane& pane, const GuestPaymentSettings& payment, bool inSheet);
  ScanAndOrderCartPane::Inputs cartInputs(const GuestPaymentSettings& payment, bool inSheet);
  ScanAndOrderCartPane* makeCartPane(const GuestPaymentSettings& payment, bool inSheet, QWidget* parent);
  OnlineOrderCheckoutPanel* buildCheckoutPanel(const GuestPaymentSettings& payment, QWidget* parent);
  int settingMinutes(const char* key, int fallback) const;
  void greenSnack(const QString& text);

  Deps deps_;
  bool started_ = false;
  bool showProfile_ = false;
  bool showCheckout_ = false;
  std::optional<std::string> selectedCategoryId_;
  bool selectionPending_ = false;
  std::vector<MenuCategory> categories_;
  std::vector<Json> categoryItems_;
  bool isAsap_ = true;
  std::optional<QDateTime> serviceTime_;
  QString addr1_, addr2_, city_, state_, zip_;
  std::optional<Json> customerProfile_;
  QString profileAskedFor_;  // the phone the profile was last asked for

  QFrame* appBar_ = nullptr;
  QToolButton* back_ = nullptr;
  QWidget* titleArea_ = nullptr;
  NetworkImage* icon_ = nullptr;
  QLabel* iconGlyph_ = nullptr;
  QString iconUrl_;
  QLabel* title_ = nullptr;
  QToolButton* cart_ = nullptr;
  QLabel* cartBadge_ = nullptr;
  QToolButton* more_ = nullptr;
  QMenu* accountMenu_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* mainPage_ = nullptr;
  QWidget* checkoutPage_ = nullptr;
  QWidget* profileHolder_ = nullptr;
  QWidget* banner_ = nullptr;
  QStackedWidget* menuArea_ = nullptr;
  QLabel* emptyMenu_ = nullptr;
  QWidget* noMenu_ = nullptr;
  AccordionMenuView* accordion_ = nullptr;
  QWidget* desktop_ = nullptr;
  QVBoxLayout* catList_ = nullptr;
  std::vector<CategoryRow> categoryRows_;
  QScrollArea* itemsScroll_ = nullptr;
  QLabel* catTitle_ = nullptr;
  QLabel* catDescription_ = nullptr;
  QLabel* catCount_ = nullptr;
  QLabel* itemsText_ = nullptr;
  std::vector<QPointer<QWidget>> tiles_;
  QWidget* cartArea_ = nullptr;
  ScanAndOrderCartPane* cartPane_ = nullptr;
  QPointer<OnlineOrderCheckoutPanel> checkout_;
  QPointer<OnlineOrderProfilePage> profile_;
  GuestCartBar* bottomBar_ = nullptr;
  QPointer<OnlineOrderCheckoutPanel> sheetCheckout_;
  int sheetsOpened_ = 0;
};

}  // namespace kestrio
