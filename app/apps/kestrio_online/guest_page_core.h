#pragma once
// What both guest ordering pages (the table page and the web ordering page) draw and
// wire the same way over their mechanics: the menu's accordion and its adds, the cart's
// inputs, the cart bar below a narrow menu, the verification and cart sheets, and the
// messages they show. Each page keeps what is its own (its app bar, its menu layouts,
// its checkout or round) and calls these.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/apps/kestrio_online/guest_page_mechanics.h"
#include "app/apps/kestrio_online/utils/menu_data_helper.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/online_order/widgets/otp_gate.h"

class QLabel;
class QStackedWidget;

namespace kestrio {

class AccordionMenuView;
class BottomSheet;
class MenuSession;
class SnackBarHost;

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
