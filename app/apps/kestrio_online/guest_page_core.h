#pragma once
// What both guest ordering pages (the table page and the web ordering page) are built on
// and draw the same way over their mechanics: the page's frame (the store's session and
// context, the mechanics, the snack bar, the open sheet, gathered redraws), the menu's
// accordion and its adds, the cart's inputs, the cart bar below a narrow menu, the
// verification and cart sheets, and the messages they show. Each page keeps what is its
// own (its app bar, its menu layouts, its checkout or round) and calls these.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/apps/kestrio_online/guest_page_mechanics.h"
#include "app/apps/kestrio_online/utils/menu_data_helper.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/online_order/widgets/otp_gate.h"

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace kestrio {

class AccordionMenuView;
class BottomSheet;
class MenuSession;
class OneTimeCodeClient;
class OnlineOrderSession;
class PublicStoreContext;
class SnackBarHost;

// The frame of a guest page: the store's session and context (they belong to the store
// boundary above the page), the mechanics over them with this page as their view, the
// snack bar over the page, the sheet open over its window, and redraws gathered into one
// a turn of the event loop. The page builds its app bar and body and draws them.
class GuestPageBase : public QWidget, protected GuestPageMechanics::View {
  Q_OBJECT
 public:
  GuestPageMechanics& mechanics() { return *m_; }
  const GuestPageMechanics& mechanics() const { return *m_; }
  bool placing() const { return m_->placing; }
  SnackBarHost* snacks() const { return snacks_; }
  // Every message shown so far, oldest first.
  const QStringList& shownSnacks() const { return shownSnacks_; }
  BottomSheet* openSheet() const;
  ScanAndOrderCartPane* sheetCartPane() const;
  // Runs one redraw now instead of at the next turn of the event loop.
  virtual void redrawNow() = 0;

 protected:
  // `mechanics` names the store's session and context, both required.
  GuestPageBase(GuestPageMechanics::Deps mechanics, QWidget* parent);
  // The mechanics' deps from a page's own: its signed-in user, public site and click.
  template <class PageDeps>
  static GuestPageMechanics::Deps mechanicsDeps(GuestPageMechanics::Variant variant, QString storeId,
                                                OnlineOrderSession& session, PublicStoreContext& store,
                                                MenuSession* menu, const PageDeps& deps) {
    return {.variant = variant,
            .storeId = std::move(storeId),
            .store = &store,
            .session = &session,
            .menu = menu,
            .currentUser = deps.currentUser,
            .publicWebBase = deps.publicWebBase,
            .haptic = deps.haptic};
  }
  // The verification gate's deps: the guest client's codes, this page's snacks and the
  // site's base for the SMS consent row's links.
  OnlineOrderOtpGate::Deps gateDeps(OneTimeCodeClient* codes, const QString& websiteBase) const;
  // The page's column: its app bar, its body, and the snack bar over both; from then on
  // the page redraws when the store or its orders change.
  void buildFrame();
  virtual QWidget* buildAppBar() = 0;
  virtual void buildBody(QVBoxLayout* column) = 0;

  // The mechanics' view, as both pages have it.
  void redraw() override;
  void showSnack(const QString& text, int durationMs) override;
  int screenWidth() const override;
  QCoro::Task<> openItemEditor(std::string orderId, std::string detailId) override;
  void resizeEvent(QResizeEvent* event) override;

  const QString storeId_;
  OnlineOrderSession& session_;
  PublicStoreContext& store_;
  GuestPageMechanics* m_;
  SnackBarHost* snacks_ = nullptr;
  QStringList shownSnacks_;
  QPointer<BottomSheet> sheet_;
  QPointer<ScanAndOrderCartPane> sheetPane_;
  GuestPaymentSettings sheetPayment_;  // what the cart in the sheet was made with

 private:
  bool redrawPending_ = false;
};

// A count as the guest pages' badges show it: "99+" from a hundred on.
QString guestBadgeText(int count);
// "<lines> Item(s) | <total>", the cart bar's text.
QString guestCartBarText(int lines, double total);

// The bar below a narrow menu: the line count and total, "View Cart" and the cart glyph
// with its badge. A tap anywhere on it is the page's cart toggle.
class GuestCartBar : public QFrame {
  Q_OBJECT
 public:
  explicit GuestCartBar(QWidget* parent = nullptr);
  // The text and the badge for `lines` lines worth `total`; the bar's own showing is the page's.
  void draw(int lines, double total);
  QLabel* label() const { return label_; }
  QLabel* badge() const { return badge_; }

 signals:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QLabel* label_;
  QLabel* badge_;
};

// The menu's categories and the group they belong to (kept for the adds); the categories
// stay as they are when the menu has none to give.
void loadGuestMenu(GuestPageMechanics& m, std::vector<MenuCategory>& categories);

// The menu as an accordion in `area`, made there on first use and shown; its adds and
// quantity steps go to the mechanics. Returns the accordion.
AccordionMenuView* showGuestAccordion(QStackedWidget* area, AccordionMenuView* accordion, GuestPageMechanics& m,
                                      MenuSession* menu, const std::optional<Json>& draft, bool compact);

// The cart pane's inputs as both pages give them: the order, the guest, the round being
// sent, clearing, quantity steps and the editor through the mechanics, the payment flags
// and the return address. The place action and the tip presets are the page's.
ScanAndOrderCartPane::Inputs guestCartInputs(GuestPageMechanics& m, const GuestPaymentSettings& payment);

// The one-time-code gate in a sheet over the page's window; `onVerified` runs on the
// gate's success. True only when the sheet closed that way. `sheet` is the page's slot
// for the open sheet.
QCoro::Task<bool> runGuestVerificationSheet(QWidget* page, QPointer<BottomSheet>* sheet, QString storeName,
                                            OnlineOrderOtpGate::Deps gate,
                                            std::function<void(QString, std::optional<QString>)> onVerified);

// The cart's sheet over the page's window with what `content` makes for it; completes once
// the sheet is open. `sheet` is the page's slot for the open sheet.
QCoro::Task<> runGuestCartSheet(QWidget* page, QPointer<BottomSheet>* sheet, std::function<QWidget*()> content);

// A message in the page's snack bar, remembered in `shown` (oldest first).
void showGuestSnack(SnackBarHost* host, QStringList& shown, const QString& text, int durationMs,
                    std::optional<QColor> background = std::nullopt);

}  // namespace kestrio
