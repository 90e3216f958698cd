/*
 * Shared parts of the guest ordering pages: a base widget that lays out the page and redraws it, a
 * cart bar, and free functions that feed the menu, cart pane and sheets from a GuestPageMechanics.
 * Changes in the store or the orders and resizes all pass through redraw(), which folds them into
 * one later redrawNow(). Taps go the other way, through callbacks that hold a QPointer to the
 * mechanics and do nothing once it is gone. buildFrame() must run before anything shows a snack,
 * since it creates the host.
 */
#include "app/apps/kestrio_online/guest_page_core.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/guest_app_bar.h"
#include "app/apps/kestrio_online/widgets/item_editor.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/money.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// The id, session and store are taken from the deps before the body moves them away. Both pointers
// are dereferenced here, so they must be set.
GuestPageBase::GuestPageBase(GuestPageMechanics::Deps mechanics, QWidget* parent)
    : QWidget(parent), storeId_(mechanics.storeId), session_(*mechanics.session), store_(*mechanics.store) {
  m_ = new GuestPageMechanics(std::move(mechanics), *this, this);
}

// The snack host is copied as it is now, so call this after buildFrame().
OnlineOrderOtpGate::Deps GuestPageBase::gateDeps(OneTimeCodeClient* codes, const QString& websiteBase) const {
  OnlineOrderOtpGate::Deps gate;
  gate.codes = codes;
  gate.snacks = snacks_;
  gate.websiteBase = websiteBase;
  return gate;
}

BottomSheet* GuestPageBase::openSheet() const { return sheet_; }
ScanAndOrderCartPane* GuestPageBase::sheetCartPane() const { return sheetPane_; }

void GuestPageBase::buildFrame() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(buildAppBar());
  buildBody(v);
  // Made last, so it stays over everything the page holds.
  snacks_ = new SnackBarHost(this, 70);

  // Connected last, when the widgets a redraw touches exist. With the page as context, both
  // connections end with it.
  connect(&store_, &PublicStoreContext::changed, this, [this] { redraw(); });
  connect(&session_, &BaseOrderSession::ordersChanged, this, [this] { redraw(); });
}

// Several calls in one turn of the event loop, say an order change and three resizes, lead to a
// single redrawNow(). The flag is cleared before drawing, so a change raised while drawing
// schedules another pass instead of being lost. The timer is bound to the page and doesn't fire
// after its deletion.
void GuestPageBase::redraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redrawNow();
  });
}

void GuestPageBase::showSnack(const QString& text, int durationMs) {
  showGuestSnack(snacks_, shownSnacks_, text, durationMs);
}

// This is the width of the whole window, which can be larger than the page when the page is
// embedded.
int GuestPageBase::screenWidth() const { return window()->width(); }

// The ids are taken by value because the coroutine can outlive the caller's strings.
QCoro::Task<> GuestPageBase::openItemEditor(std::string orderId, std::string detailId) {
  co_await openScanAndOrderItemEditor(this, session_, store_, std::move(orderId), std::move(detailId));
}

void GuestPageBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  redraw();
}

// 99 still shows as "99"; from 100 on it is "99+".
QString guestBadgeText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

QString guestCartBarText(int lines, double total) {
  return QStringLiteral("%1 %2 | %3")
      .arg(lines)
      .arg(lines == 1 ? QStringLiteral("Item") : QStringLiteral("Items"))
      .arg(QString::fromStdString(money(total)));
}

// The bar starts hidden and draw() doesn't show it, so that is up to the owner.
GuestCartBar::GuestCartBar(QWidget* parent) : QFrame(parent) {
  ui::setRole(this, "footer");
  setCursor(Qt::PointingHandCursor);
  auto* bb = new QHBoxLayout(this);
  bb->setContentsMargins(16, 12, 16, 12);  // a desktop has no bottom inset to keep clear of
  label_ = new QLabel(this);
  ui::setRole(label_, "strong");
  auto* view = new QLabel(QStringLiteral("View Cart"), this);
  ui::setRole(view, "strong");
  auto* icon = new QLabel(QStringLiteral("🛒"), this);
  icon->setFixedSize(40, 30);
  icon->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  badge_ = guestCountBadge(icon);
  bb->addWidget(label_, 1);
  bb->addWidget(view);
  bb->addWidget(icon);
  hide();
}

// The badge must be resized after its text is set and before it is moved, because its position
// depends on the new width: in a parent 40 wide, a badge 18 wide goes to x = 22.
void GuestCartBar::draw(int lines, double total) {
  label_->setText(guestCartBarText(lines, total));
  badge_->setVisible(lines > 0);
  badge_->setText(guestBadgeText(lines));
  badge_->adjustSize();
  badge_->move(badge_->parentWidget()->width() - badge_->width(), 0);
}

// The bar takes the press, so the release that follows is its own.
void GuestCartBar::mousePressEvent(QMouseEvent* event) { event->accept(); }

void GuestCartBar::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  emit tapped();
}

// Without a menu session or a loaded result, the categories and the group id keep their former
// values.
void loadGuestMenu(GuestPageMechanics& m, std::vector<MenuCategory>& categories) {
  MenuSession* menu = m.readMenuSession();
  if (!menu) return;
  auto loaded = MenuDataHelper::loadMenuCategories(*menu);
  if (!loaded) return;
  categories = std::move(loaded->first);
  m.groupId = loaded->second;
}

// Passing null creates the view and adds it to the area; passing the earlier one updates it in
// place. The caller must keep the returned pointer for the next call, or a second view is added.
AccordionMenuView* showGuestAccordion(QStackedWidget* area, AccordionMenuView* accordion, GuestPageMechanics& m,
                                      MenuSession* menu, const std::optional<Json>& draft, bool compact) {
  AccordionMenuView::Fields f;
  f.menu = menu;
  f.draftOrder = draft;
  f.serviceType = m.serviceKind;
  f.useLan2 = m.isLan2();
  QPointer<GuestPageMechanics> self(&m);
  f.onAddItem = [self](std::string item, std::string name, std::string cat) {
    if (self)
      QCoro::connect(self->addItemToCart(std::move(item), QString::fromStdString(name), std::move(cat)), self.data(),
                     [] {});
  };
  f.onAddItemWithSubPrice = [self](std::string item, std::string name, std::string cat, Json sub) {
    if (self)
      QCoro::connect(self->addItemToCartWithSubPrice(std::move(item), QString::fromStdString(name), std::move(cat),
                                                     std::move(sub)),
                     self.data(), [] {});
  };
  f.onChangeQty = [self](std::string line, int step) {
    if (self) QCoro::connect(self->changeDetailQty(std::move(line), step), self.data(), [] {});
  };
  f.compact = compact;
  f.spacing = compact ? 8 : 16;
  if (!accordion) {
    accordion = new AccordionMenuView(std::move(f), area);
    area->addWidget(accordion);
  } else {
    accordion->update(std::move(f));
  }
  area->setCurrentWidget(accordion);
  return accordion;
}

ScanAndOrderCartPane::Inputs guestCartInputs(GuestPageMechanics& m, const GuestPaymentSettings& payment) {
  ScanAndOrderCartPane::Inputs in;
  in.orderId = m.draftOrderId;
  in.storeId = m.deps().storeId.toStdString();
  // True only while a started draft creation is still running; false when none was started.
  in.draftPending = m.draftOrderCreation && !m.draftOrderCreation->done();
  in.phoneLast4 = m.customerPhoneLast4();
  in.isPlacing = m.placing;
  QPointer<GuestPageMechanics> self(&m);
  // Returns a task so that the pane can await the clearing. The captured pointer lives in the
  // lambda, not in the coroutine, so don't read it after the co_await.
  in.onClearTicket = [self]() -> QCoro::Task<> {
    if (self) co_await self->clearTicket();
  };
  in.onChangeQty = [self](std::string lineId, int change) {
    if (self) QCoro::connect(self->changeDetailQty(std::move(lineId), change), self.data(), [] {});
  };
  in.onEditItem = [self](std::string lineId) {
    if (self) QCoro::connect(self->openItemEditor(std::move(lineId)), self.data(), [] {});
  };
  in.creditPay = payment.creditPay;
  in.cashPay = payment.cashPay;
  in.payBeforeOrder = payment.payBeforeOrder;
  in.returnUrl = m.buildReturnUrl();
  return in;
}

QCoro::Task<bool> runGuestVerificationSheet(QWidget* page, QPointer<BottomSheet>* sheetSlot, QString storeName,
                                            OnlineOrderOtpGate::Deps gateDeps,
                                            std::function<void(QString, std::optional<QString>)> onVerified) {
  QPointer<QWidget> self(page);
  auto* sheet = new BottomSheet(page->window(), 0.7, 0.4, 0.9);
  *sheetSlot = sheet;
  // onVerified runs caller code that may close the sheet, so the sheet is checked again before it
  // is finished. Finishing comes second, so the awaiting code resumes after the contact has been
  // handed over.
  QPointer<BottomSheet> guard(sheet);
  auto* gate = new OnlineOrderOtpGate(
      storeName,
      [guard, onVerified](QString contact, std::optional<QString> email) {
        onVerified(std::move(contact), std::move(email));
        if (guard) guard->finish(true);
      },
      std::move(gateDeps));
  gate->setObjectName(QStringLiteral("VerificationGate"));
  sheet->setContent(gate);
  ui::applyStyle(sheet, ui::paletteOf(page));
  const std::any result = co_await BottomSheet::run(sheet);
  // The page may be deleted while the sheet is open, and then the answer is false even after a
  // successful check.
  if (!self) co_return false;
  // The pointer form of any_cast gives null instead of throwing when the result holds no bool, so
  // such a result counts as not verified.
  const bool* ok = std::any_cast<bool>(&result);
  co_return ok && *ok;
}

// The slot is filled before content() runs, so the content can already reach its sheet through it.
QCoro::Task<> runGuestCartSheet(QWidget* page, QPointer<BottomSheet>* sheetSlot, std::function<QWidget*()> content) {
  auto* sheet = new BottomSheet(page->window(), 0.9, 0.5, 0.95);
  *sheetSlot = sheet;
  sheet->setContent(content());
  ui::applyStyle(sheet, ui::paletteOf(page));
  co_await BottomSheet::open(sheet);
}

void showGuestSnack(SnackBarHost* host, QStringList& shown, const QString& text, int durationMs,
                    std::optional<QColor> background) {
  // The text is also kept in the caller's list, which only grows here.
  shown << text;
  SnackBar snack;
  snack.message = text;
  snack.background = background;
  snack.durationMs = durationMs;
  host->showSnackBar(std::move(snack));
}

}  // namespace kestrio
