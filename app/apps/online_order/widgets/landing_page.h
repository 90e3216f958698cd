#pragma once
// The public front page of a store's ordering site: the store's name and logo, its
// pictures, contact, address, accepted cards and hours, a call and a map link, the
// guest's sign-in with a one-time code or sign-out, and the way to the ordering page.
// It reads the public store context and changes nothing there; only the guest's sign-in
// with the backend changes.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/apps/online_order/widgets/landing_rules.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kestrio {

class BottomSheet;
class NetworkImage;
class NetworkImageLoader;
class OneTimeCodeClient;
class PublicStoreContext;
class SnackBarHost;
class StoreProviders;
class UrlLauncher;

class OnlineOrderLandingPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    OneTimeCodeClient* codes = nullptr;  // the sign-in sheet's gate
    // The guest client's sign-in: whether it holds a session, and ending it (a failure,
    // thrown or not, is ignored).
    std::function<bool()> signedIn;
    std::function<QCoro::Task<>()> signOut;
    std::function<void(QString)> go;       // the router
    UrlLauncher* launcher = nullptr;       // none: the system's
    NetworkImageLoader* images = nullptr;  // none: the shared loader
    std::function<QDate()> today;          // none: the local date
    QString websiteBase;                   // the SMS consent row's links
  };
  // The context belongs to the store boundary above the page.
  OnlineOrderLandingPage(QString storeId, PublicStoreContext& store, Deps deps, QWidget* parent = nullptr);
  ~OnlineOrderLandingPage() override;

  struct Env {
    std::function<void(QString)> go;
    QString websiteBase;
  };
  // The page over what the shell's boundary provides, signing in and out on the guest's
  // own client; none without a store context.
  static OnlineOrderLandingPage* create(QString storeId, StoreProviders& providers, Env env, QWidget* parent = nullptr);

  const QString& storeId() const { return storeId_; }
  // What the page shows, as last drawn.
  const online_landing::LandingStore& shownStore() const { return shown_; }
  online_landing::LandingWidth widthClass() const { return width_; }
  bool signedIn() const;
  QToolButton* backButton() const { return back_; }
  NetworkImage* logo() const { return logo_; }
  QLabel* nameLabel() const { return name_; }
  QToolButton* mapButton() const { return map_; }
  QPushButton* loginButton() const { return login_; }
  QPushButton* profileButton() const { return profile_; }
  QPushButton* logoutButton() const { return logout_; }
  QWidget* hero() const { return hero_; }
  QLabel* welcomeLabel() const { return welcome_; }
  QPushButton* callButton() const { return call_; }
  QPushButton* orderButton() const { return order_; }
  int galleryCount() const;
  int galleryIndex() const { return galleryIndex_; }
  // The page dots; none for fewer than two pictures.
  QWidget* galleryDots() const { return dots_; }
  QWidget* contactBlock() const { return contact_; }
  QWidget* addressBlock() const { return address_; }
  QWidget* paymentBlock() const { return payment_; }
  QWidget* hoursBlock() const { return hours_; }
  QLabel* addressText() const { return addressText_; }
  const std::vector<QLabel*>& contactLines() const { return contactLines_; }
  const std::vector<QLabel*>& hoursLabels() const { return hoursLabels_; }
  // The two blocks of the information section side by side.
  bool infoInColumns() const { return infoColumns_; }
  SnackBarHost* snacks() const { return snacks_; }
  BottomSheet* openSheet() const;

  void turnGalleryTo(int index);
  QCoro::Task<> login();
  QCoro::Task<> logout();
  // Draws the page again now instead of at the next turn of the event loop.
  void redrawNow();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redraw();
  void build();
  QWidget* buildHeaderBar(QWidget* parent);
  QWidget* buildHeroSection(QWidget* parent);
  QWidget* buildStoreInfoSection(QWidget* parent);
  QWidget* buildLeftColumn(QWidget* parent);
  QWidget* buildStoreHoursSection(QWidget* parent);
  QWidget* cardBrandBadge(const QString& brand, const QColor& colour, QWidget* parent);
  void goToMenu();
  void launch(const QUrl& url);
  int screenHeight() const;
  void placeHero();

  QString storeId_;
  PublicStoreContext& store_;
  Deps deps_;
  struct Guest;
  std::unique_ptr<Guest> guest_;
  online_landing::LandingStore shown_;
  online_landing::LandingWidth width_ = online_landing::LandingWidth::narrow;
  int galleryIndex_ = 0;
  bool redrawPending_ = false;
  bool infoColumns_ = false;

  QWidget* content_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QToolButton* back_ = nullptr;
  NetworkImage* logo_ = nullptr;
  QLabel* name_ = nullptr;
  QToolButton* map_ = nullptr;
  QPushButton* login_ = nullptr;
  QPushButton* profile_ = nullptr;
  QPushButton* logout_ = nullptr;
  QWidget* hero_ = nullptr;
  QLabel* welcome_ = nullptr;
  QPushButton* call_ = nullptr;
  QPushButton* order_ = nullptr;
  QWidget* dots_ = nullptr;
  QWidget* contact_ = nullptr;
  QWidget* address_ = nullptr;
  QWidget* payment_ = nullptr;
  QWidget* hours_ = nullptr;
  QLabel* addressText_ = nullptr;
  std::vector<QLabel*> contactLines_;
  std::vector<QLabel*> hoursLabels_;
  SnackBarHost* snacks_ = nullptr;
  QPointer<BottomSheet> sheet_;
};

}  // namespace kestrio
