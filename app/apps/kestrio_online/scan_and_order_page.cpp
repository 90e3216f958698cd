/*
 * Shows a store's menu and the guest's cart for a table or the counter, and takes a round from the
 * cart to the store. State lives in the mechanics object and the order session; redrawNow() reads
 * both and sets the widgets, so handlers change state and ask for a redraw instead of touching the
 * display. The cart is a pane beside the menu on wide pages and a sheet on narrow ones, fed
 * through the same inputs. Placing runs through a check that a round may start, sign-in, phone and
 * submission, with the placing flag held throughout to keep a second round out.
 */
#include "app/apps/kestrio_online/scan_and_order_page.h"

#include <qcoro/qcorosignal.h>

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/kestrio_online/widgets/guest_app_bar.h"
#include "app/domain/orders/guest_order_rules.h"
#include "app/shell/window_drag_area.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/log.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kScanAndOrderPageTag = QStringLiteral("ScanAndOrderPage");
// Page width from which the cart can stand beside the menu; below it the bottom bar is used
// instead.
constexpr int kScanAndOrderWide = 900;
// Compared with the window's width for the app bar and with the page's own width for the menu,
// which can differ when the page does not fill the window.
constexpr int kScanAndOrderCompact = 600;
constexpr int kScanAndOrderCartWidth = 420;

// The cart's place beside the menu: its width follows the animation alone, so a
// window narrowed below the wide layout is never held wide by the pane inside.
class ScanAndOrderCartArea final : public QWidget {
 public:
  using QWidget::QWidget;
  QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};

}  // namespace

// The base is initialised first and reads deps to build the mechanics, so moving deps into deps_
// afterwards takes nothing from it.
ScanAndOrderPage::ScanAndOrderPage(QString storeId, std::optional<QString> tableId, OnlineOrderSession& session,
                                   PublicStoreContext& store, MenuSession* menu, Deps deps, QWidget* parent)
    : GuestPageBase(mechanicsDeps(GuestPageMechanics::Variant::scan, std::move(storeId), session, store, menu, deps),
                    parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ScanAndOrderPage"));
  setAttribute(Qt::WA_StyledBackground);
  // Comes before the start-up steps because redrawNow() dereferences the widgets made here.
  buildFrame();

  // Start-up.
  if (tableId && !tableId->isEmpty()) m_->tableId = tableId->toStdString();
  // Runs after the table id is set. An empty id in the link leaves the mechanics without a table,
  // so the page behaves as the counter's.
  loadMenuData();
  // Started without waiting. The task runs at once up to its first suspension, so the loading flag
  // is already set when the closing redraw picks what to show.
  QCoro::connect(initializeOrderForTable(), this, [] {});
  m_->tryRestoreSession();
  redrawNow();
}

ScanAndOrderPage::~ScanAndOrderPage() = default;

QDialog* ScanAndOrderPage::phonePrompt() const { return phonePrompt_; }

QWidget* ScanAndOrderPage::buildAppBar() {
  appBar_ = new QFrame(this);
  ui::setRole(appBar_, "appbar");
  appBar_->setFixedHeight(ui::metrics::appBarHeight);
  makeWindowDragArea(appBar_);
  auto* h = new QHBoxLayout(appBar_);
  h->setContentsMargins(4, 0, 8, 0);
  back_ = guestBarButton(QStringLiteral("←"), QStringLiteral("Back"), appBar_);
  connect(back_, &QToolButton::clicked, this, [this] {
    // The route is the store's own page, for instance "/s/s1" for store s1; with no navigation
    // callback the button does nothing.
    if (deps_.go) deps_.go(QStringLiteral("/s/") + storeId_);
  });
  title_ = new QLabel(appBar_);
  title_->setAlignment(Qt::AlignCenter);
  ui::setRole(title_, "title");
  language_ = guestBarButton(QStringLiteral("文"), QStringLiteral("Language"), appBar_);
  connect(language_, &QToolButton::clicked, this, [this] { QCoro::connect(store_.toggleLocale(), this, [] {}); });
  theme_ = guestBarButton(QStringLiteral("🎨"), QStringLiteral("Theme"), appBar_);
  connect(theme_, &QToolButton::clicked, this, [this] { nextTheme(); });
  cart_ = guestBarButton(QStringLiteral("🛒"), QStringLiteral("Show cart"), appBar_);
  cart_->setCheckable(true);
  // Qt flips a checkable button before it emits clicked. On a narrow page the press opens a sheet
  // and cartOpen stays false, so without the reset the button would look pressed with no pane
  // open.
  connect(cart_, &QToolButton::clicked, this, [this] {
    cart_->setChecked(m_->cartOpen);  // the state, not the click, decides the look
    m_->toggleCart();
  });
  cartBadge_ = guestCountBadge(cart_);
  // Takes over from the language and theme buttons on narrow windows; redrawNow() shows one set or
  // the other.
  overflow_ = guestBarButton(QStringLiteral("⋮"), QStringLiteral("More"), appBar_);
  overflow_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(overflow_);
  QAction* lang = menu->addAction(QStringLiteral("Language"));
  lang->setData(QStringLiteral("language"));
  QAction* theme = menu->addAction(QStringLiteral("Theme"));
  theme->setData(QStringLiteral("theme"));
  // Actions are told apart by their data and not by their text, so the labels can be reworded
  // freely.
  connect(menu, &QMenu::triggered, this, [this](QAction* a) {
    if (a->data().toString() == u"language") QCoro::connect(store_.toggleLocale(), this, [] {});
    if (a->data().toString() == u"theme") nextTheme();
  });
  overflow_->setMenu(menu);
  h->addWidget(back_);
  h->addWidget(title_, 1);
  h->addWidget(language_);
  h->addWidget(theme_);
  h->addWidget(cart_);
  h->addWidget(overflow_);
  return appBar_;
}

// Stacks three parts: the closed-store banner, a row of menu and cart area, and the bottom cart
// bar. All of them start in a neutral state, and redrawNow() decides what is seen.
void ScanAndOrderPage::buildBody(QVBoxLayout* v) {
  banner_ = new QWidget(this);
  auto* bh = new QHBoxLayout(banner_);
  bh->setContentsMargins(16, 10, 16, 10);
  bannerIcon_ = new QLabel(QStringLiteral("ℹ"), banner_);
  bannerText_ =
      new QLabel(QStringLiteral("Ordering is currently not available. You can still browse the menu."), banner_);
  bannerText_->setWordWrap(true);
  bh->addWidget(bannerIcon_);
  bh->addWidget(bannerText_, 1);
  banner_->hide();
  v->addWidget(banner_);

  auto* row = new QWidget(this);
  auto* rh = new QHBoxLayout(row);
  rh->setContentsMargins(0, 0, 0, 0);
  rh->setSpacing(0);
  // Holds one widget for each state that can replace the menu. The accordion is not among those
  // added here; showGuestAccordion() is given this stack when there are categories to show.
  menuArea_ = new QStackedWidget(row);
  loadingPage_ = new QWidget(menuArea_);
  auto* lv = new QVBoxLayout(loadingPage_);
  lv->addStretch(1);
  auto* spinner = new QProgressBar(loadingPage_);
  // An empty range makes the bar a busy indicator, as the length of the wait is not known.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setMaximumWidth(160);
  lv->addWidget(spinner, 0, Qt::AlignHCenter);
  loadingText_ = new QLabel(loadingPage_);
  loadingText_->setAlignment(Qt::AlignCenter);
  lv->addWidget(loadingText_);
  lv->addStretch(1);
  emptyMenu_ = new QLabel(QStringLiteral("No menu categories available"), menuArea_);
  emptyMenu_->setAlignment(Qt::AlignCenter);
  ui::setRole(emptyMenu_, "caption");
  noMenu_ = new QWidget(menuArea_);
  badLink_ = new QLabel(QStringLiteral("This table's link is not valid: scan the table's code again"), menuArea_);
  badLink_->setAlignment(Qt::AlignCenter);
  badLink_->setWordWrap(true);
  badLink_->setMargin(24);
  ui::setRole(badLink_, "strong");
  menuArea_->addWidget(badLink_);
  menuArea_->addWidget(loadingPage_);
  menuArea_->addWidget(emptyMenu_);
  menuArea_->addWidget(noMenu_);
  rh->addWidget(menuArea_, 1);

  cartArea_ = new ScanAndOrderCartArea(row);
  auto* cv = new QVBoxLayout(cartArea_);
  cv->setContentsMargins(0, 0, 0, 0);
  // A maximum width of zero is the closed cart. The animation drives this one property, so opening
  // and closing need no hiding of the pane.
  cartArea_->setMaximumWidth(0);
  cartArea_->setMinimumWidth(0);
  cartAnimation_ = new QPropertyAnimation(cartArea_, "maximumWidth", this);
  cartAnimation_->setDuration(180);
  rh->addWidget(cartArea_);
  v->addWidget(row, 1);

  bottomBar_ = new GuestCartBar(this);
  connect(bottomBar_, &GuestCartBar::tapped, this, [this] { m_->toggleCart(); });
  v->addWidget(bottomBar_);
}

void ScanAndOrderPage::loadMenuData() { loadGuestMenu(*m_, categories_); }

QWidget* ScanAndOrderPage::shownMenuArea() const { return menuArea_->currentWidget(); }

// False for the counter's page, which has no table. For a table it depends on the session already
// holding the token, which the surrounding page sets before constructing this one.
bool ScanAndOrderPage::tableLinkInvalid() const {
  // A table's link carries the table's token; without it no order of the table can be
  // read or placed, so the guest hears so on opening rather than after the cart and code.
  return m_->tableId && !m_->tableId->empty() && session_.tableTokenFor(*m_->tableId).empty();
}

// Looks up the order of this table and adopts its id as the draft, so that what the guest adds
// joins the order already there. Returns at once for the counter or an invalid link, leaving the
// loading page unused.
QCoro::Task<> ScanAndOrderPage::initializeOrderForTable() {
  if (!m_->tableId || tableLinkInvalid()) co_return;
  QPointer<ScanAndOrderPage> self(this);
  loadingTableOrder_ = true;
  redraw();
  // A copy in the coroutine's own frame, so the argument outlives the wait whatever happens to the
  // page.
  const std::optional<std::string> table = m_->tableId;
  QString error;
  const Json* order = nullptr;
  try {
    order = co_await session_.initializeOrderForTable(table);
  } catch (const std::exception& e) {
    // Kept as text and handled further down, because the page may have been deleted during the
    // wait and must be checked for before anything else is touched.
    error = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (!error.isEmpty()) {
    loge(kScanAndOrderPageTag, QStringLiteral("Error initializing order for table: %1").arg(error));
  } else if (order) {
    const std::string id = order->value("uuid", std::string());
    // An order without a uuid leaves the draft id as it was, and the guest's first add then starts
    // a draft.
    if (!id.empty()) m_->draftOrderId = id;
  }
  // Success, failure and no order meet here, so a failed lookup still gives the guest the menu
  // instead of an endless loading page.
  loadingTableOrder_ = false;
  redraw();
}

QString ScanAndOrderPage::title() const { return title_->text(); }

// Goes round modern, cafe, dark and back to modern; a theme with another name also leads to
// modern. This stores the choice and does not restyle the page, which is the work of applyTheme().
void ScanAndOrderPage::nextTheme() {
  const QString current = store_.theme();
  QString next = QStringLiteral("modern");
  if (current == u"modern")
    next = QStringLiteral("cafe");
  else if (current == u"cafe")
    next = QStringLiteral("dark");
  QCoro::connect(store_.setTheme(next), this, [] {});
}

void ScanAndOrderPage::applyTheme(const QString& name) {
  const ThemeData& theme = getThemeData(name);
  ui::applyStyle(this, ui::paletteFor(theme),
                 QStringLiteral("#ScanAndOrderPage { background: %1; }").arg(ui::css(theme.pageBackground())));
  // The banner's colours are written into its labels by redrawNow() from the current palette, so
  // they would keep the old theme's red without this.
  redrawNow();
}

// Called when a pane is made and again on each redraw, so the pane's data and callbacks are
// replaced together. The callbacks hold a guarded pointer because they suspend, and the page can
// be gone when they resume.
void ScanAndOrderPage::fillCartInputs(ScanAndOrderCartPane& pane, const GuestPaymentSettings& payment, bool inSheet) {
  ScanAndOrderCartPane::Inputs in = guestCartInputs(*m_, payment);
  QPointer<ScanAndOrderPage> self(this);
  in.onPlaceOrder = [self, inSheet]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    const bool placed = co_await self->placeOrder();
    // The sheet is finished whether or not the round was placed; the message about the outcome
    // comes from placeOrder(). The page is checked again, since it may have been deleted while the
    // order was on its way.
    if (inSheet && self && self->sheet_) self->sheet_->finish();
    co_return placed;
  };
  // The backend takes a table's charge only from a signed-in guest, and a charge whose
  // round then stops at the sign-in or the phone is money with no order: both are asked
  // before the card, so charging and placing are one step.
  in.beforeCharge = [self]() -> QCoro::Task<bool> {
    // Asked before the sign-in and the card, so a closed store or a round already under way stops
    // the guest before any money moves.
    if (!self || !self->m_->roundMayStart()) co_return false;
    const bool ready = co_await self->askGuestBeforePlacing();
    if (!self) co_return false;
    // askGuestBeforePlacing() leaves placing set when the guest is ready, and placeOrder() starts
    // with roundMayStart(), which refuses while it is set. Without this release the round would be
    // turned away after its charge.
    if (ready) {
      self->m_->placing = false;  // the placing that follows the charge holds it again
      self->redraw();
    }
    co_return ready;
  };
  // A guest paying a placed round may not have signed in on this device (another guest at
  // the table placed it), and the backend refuses their charge: the sign-in comes first.
  in.beforePay = [self]() -> QCoro::Task<bool> {
    if (!self) co_return false;
    const bool verified = co_await self->m_->ensureVerified();
    // A guest who verified on a page that has since gone still gets false, so no payment starts
    // from it.
    co_return self && verified;
  };
  pane.setInputs(std::move(in));
}

ScanAndOrderCartPane* ScanAndOrderPage::makeCartPane(const GuestPaymentSettings& payment, bool inSheet,
                                                     QWidget* parent) {
  ScanAndOrderTicketSummary::Deps summary;
  summary.backend = deps_.payments;
  summary.snacks = snacks_;
  // Made with empty inputs and filled by the next line, so a new pane and a refreshed one take the
  // same path.
  auto* pane = new ScanAndOrderCartPane(session_, store_, ScanAndOrderCartPane::Inputs{}, std::move(summary), parent);
  fillCartInputs(*pane, payment, inSheet);
  return pane;
}

// Safe to call on each redraw: an unchanged state returns before the running animation is
// disturbed. A change in mid-flight starts from the current width, so a pane closing at 200 opens
// again from 200 to 420 without a jump.
void ScanAndOrderPage::placeCartArea(bool shown) {
  if (shown == cartShown_) return;
  cartShown_ = shown;
  cartAnimation_->stop();
  cartAnimation_->setStartValue(cartArea_->maximumWidth());
  cartAnimation_->setEndValue(shown ? kScanAndOrderCartWidth : 0);
  cartAnimation_->setEasingCurve(shown ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  if (shown) cartArea_->setMinimumWidth(0);
  cartAnimation_->start();
}

// Derives the whole display from the current state and can be called at any time after the frame
// is built. It also creates the side pane on first need, and keeps an open sheet's pane up to
// date.
void ScanAndOrderPage::redrawNow() {
  const int body = width();
  const bool narrowBar = window()->width() < kScanAndOrderCompact;
  const bool wide = body >= kScanAndOrderWide;
  const bool compact = body < kScanAndOrderCompact;
  const QString store = m_->getStoreName();
  const std::optional<std::string>& table = m_->tableId;
  // Starts from the id and is overwritten by better names below. For table "T5", a published name
  // "Patio" replaces "T5", and a name carried by the order replaces "Patio".
  QString tableText = table ? QString::fromStdString(*table) : QString();
  // The table's name as the store published it; the one the station gave the table's
  // order where it has one; the id where neither is known.
  if (table) {
    const Json names = store_.getSetting("table_names");
    // value() throws on anything that is not an object, so a setting of another type has to be
    // caught first.
    const Json name = names.is_object() ? names.value(*table, Json()) : Json();
    if (name.is_string() && !name.get<std::string>().empty()) tableText = QString::fromStdString(name.get<std::string>());
  }
  if (const std::optional<Json> current = m_->draftSnapshot(); table && current && current->is_object()) {
    // Comes after the published names so that the order's own name wins; an empty or non-text one
    // changes nothing.
    const Json data = current->value("data", Json::object());
    const Json name = data.is_object() ? data.value("table_name", Json()) : Json();
    if (name.is_string() && !name.get<std::string>().empty()) tableText = QString::fromStdString(name.get<std::string>());
  }
  // Narrow windows drop the store's name beside a table: "Table Patio" in place of "Table: Patio -
  // Noodle Bar".
  if (narrowBar) {
    title_->setText(table ? QStringLiteral("Table %1").arg(tableText) : store);
  } else {
    title_->setText(table ? QStringLiteral("Table: %1 - %2").arg(tableText, store)
                          : QStringLiteral("Scan & Order - %1").arg(store));
  }
  language_->setVisible(!narrowBar);
  theme_->setVisible(!narrowBar);
  overflow_->setVisible(narrowBar);

  const int lines = m_->lineCount();
  cart_->setChecked(m_->cartOpen);
  cart_->setToolTip(m_->cartOpen ? QStringLiteral("Hide cart") : QStringLiteral("Show cart"));
  cartBadge_->setVisible(lines > 0);
  cartBadge_->setText(guestBadgeText(lines));
  // The badge is a plain child of the button with no layout. It has to be resized to the new text
  // before it is moved, or the right edge would be worked out from the old width. A 40 wide button
  // and a 16 wide badge give x = 24.
  cartBadge_->adjustSize();
  cartBadge_->move(cart_->width() - cartBadge_->width(), 0);

  const ui::Palette& palette = ui::paletteOf(this);
  const bool open = m_->isOrderingOpen();
  banner_->setVisible(!open);
  const QString error = ui::css(palette.error);
  bannerIcon_->setStyleSheet(QStringLiteral("color:%1;").arg(error));
  bannerText_->setStyleSheet(QStringLiteral("color:%1;").arg(error));

  MenuSession* menu = m_->readMenuSession();
  std::optional<Json> draft = m_->draftSnapshot();
  // The order of these tests is the priority. An invalid link hides even a loaded menu, as nothing
  // could be ordered from it, and loading comes before the menu so the guest does not add items
  // before the table's order is known.
  if (tableLinkInvalid()) {
    menuArea_->setCurrentWidget(badLink_);
  } else if (loadingTableOrder_) {
    loadingText_->setText(QStringLiteral("Loading order for table %1...").arg(tableText));
    menuArea_->setCurrentWidget(loadingPage_);
  } else if (!categories_.empty()) {
    // Categories without a menu session leave a blank area, since the accordion needs the session.
    if (!menu) {
      menuArea_->setCurrentWidget(noMenu_);
    } else {
      // The accordion from the previous draw is passed in and the result kept, so there is one to
      // hand back on the next draw.
      accordion_ = showGuestAccordion(menuArea_, accordion_, *m_, menu, draft, compact);
    }
  } else {
    menuArea_->setCurrentWidget(emptyMenu_);
  }

  const GuestPaymentSettings payment = m_->getPaymentSettings();
  // The open flag may survive a narrowing of the page; the pane is shown only while the page is
  // wide as well.
  const bool paneShown = wide && m_->cartOpen;
  if (paneShown && !cartPane_) {
    cartPane_ = makeCartPane(payment, false, cartArea_);
    // A fixed width keeps the pane's contents from being laid out anew at each step while the area
    // around it grows or shrinks.
    cartPane_->setFixedWidth(kScanAndOrderCartWidth);
    cartArea_->layout()->addWidget(cartPane_);
  } else if (cartPane_) {
    // Refreshed even while hidden, so the pane is current when the area opens again. A pane made
    // in this pass was already filled by makeCartPane().
    fillCartInputs(*cartPane_, payment, false);
  }
  placeCartArea(paneShown);
  // Uses the payment settings the sheet was opened with, not those read above, so the ways of
  // paying do not change under the guest's hands.
  if (sheetPane_) fillCartInputs(*sheetPane_, sheetPayment_, true);

  // The bar is the way to the cart on pages too narrow for the pane; with no lines or a bad link
  // it would lead nowhere.
  bottomBar_->setVisible(!wide && lines > 0 && !tableLinkInvalid());
  bottomBar_->draw(lines, m_->cartTotal());
}

QCoro::Task<bool> ScanAndOrderPage::openVerificationSheet(
    QString storeName, std::function<void(QString, std::optional<QString>)> onVerified) {
  return runGuestVerificationSheet(this, &sheet_, std::move(storeName), gateDeps(deps_.codes, deps_.websiteBase),
                                   std::move(onVerified));
}

void ScanAndOrderPage::openCartSheet(GuestPaymentSettings payment) {
  QCoro::connect(runCartSheet(std::move(payment)), this, [] {});
}

QCoro::Task<> ScanAndOrderPage::runCartSheet(GuestPaymentSettings payment) {
  // Kept beyond this call because redrawNow() needs it for as long as the sheet's pane exists.
  sheetPayment_ = payment;
  QPointer<ScanAndOrderPage> self(this);
  // Named, not a temporary of the wait: the wait would destroy its captures twice.
  std::function<QWidget*()> content = [self, payment]() -> QWidget* {
    self->sheetPane_ = self->makeCartPane(payment, true, nullptr);
    return self->sheetPane_;
  };
  co_await runGuestCartSheet(this, &sheet_, std::move(content));
}

// Only the JSON boolean true requires a phone; the text "true", the number 1 and a missing key do
// not.
bool ScanAndOrderPage::isPhoneRequired() const { return store_.getSetting("require_phone", false) == Json(true); }

// Asks for a phone number and stores its digits in the mechanics. Returns false when the guest
// cancels, closes the dialog or continues with no digits, and the round then stops.
QCoro::Task<bool> ScanAndOrderPage::promptPhoneForOrder() {
  QPointer<ScanAndOrderPage> self(this);
  // Deleted once its answer is read: a dialog gone before the queued resumption would
  // leave this wait hanging.
  auto* dialog = new QDialog(window());
  dialog->setWindowTitle(QStringLiteral("Phone Number Required"));
  dialog->setModal(true);
  dialog->setObjectName(QStringLiteral("PhonePrompt"));
  auto* v = new QVBoxLayout(dialog);
  auto* heading = new QLabel(QStringLiteral("Phone Number Required"), dialog);
  ui::setRole(heading, "heading");
  v->addWidget(heading);
  v->addWidget(new QLabel(QStringLiteral("Please enter your phone number to receive order updates."), dialog));
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("☎"), dialog));
  auto* field = new QLineEdit(m_->customerPhone, dialog);
  field->setObjectName(QStringLiteral("phoneField"));
  field->setPlaceholderText(QStringLiteral("Enter phone number"));
  field->setInputMethodHints(Qt::ImhDialableCharactersOnly | Qt::ImhDigitsOnly);
  // The pattern accepts an empty field, so Continue can be pressed with nothing typed; the check
  // after the dialog deals with that.
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), field));
  field->setMaxLength(15);
  row->addWidget(field, 1);
  v->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
  auto* go = new QPushButton(QStringLiteral("Continue"), dialog);
  cancel->setObjectName(QStringLiteral("cancel"));
  go->setObjectName(QStringLiteral("continue"));
  go->setDefault(true);
  ui::setRole(go, "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(go);
  v->addLayout(buttons);
  // Stays empty unless Continue is pressed, which tells a cancelled dialog from an empty answer:
  // the first ends in silence, the second with a message. It lives in the coroutine's frame, so
  // the lambda's reference holds through the wait.
  std::optional<QString> value;
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  connect(go, &QPushButton::clicked, dialog, [dialog, field, &value] {
    // Set before accept(), which emits the signal this coroutine waits for.
    value = field->text();
    dialog->accept();
  });
  ui::applyStyle(dialog, ui::paletteOf(this));
  phonePrompt_ = dialog;
  dialog->open();
  field->setFocus();
  // The dialog belongs to the window, which may delete it during the wait, so it is looked at
  // through a guarded pointer afterwards.
  QPointer<QDialog> asked(dialog);
  co_await qCoro(dialog, &QDialog::finished);
  if (asked) asked->deleteLater();
  if (!self) co_return false;
  phonePrompt_ = nullptr;
  if (!value) co_return false;
  QString digits;
  // Keeps 0 to 9 and drops the rest, so "555-0100" would be stored as 5550100.
  for (const QChar c : *value) {
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  if (digits.isEmpty()) {
    showSnack(QStringLiteral("Phone number is required to place order"), 2000);
    co_return false;
  }
  m_->customerPhone = digits;
  redraw();
  // A draft created before the number was known lacks it, so the customer data is written to the
  // order before the round goes out. The id is copied because the mechanics' own may change during
  // the wait.
  if (m_->draftOrderId && !m_->draftOrderId->empty()) {
    const std::string id = *m_->draftOrderId;
    co_await m_->syncCustomerToDraftOrder(id);
  }
  co_return true;
}

// Gets a guest signed in and, where the store demands it, a phone number. True means that placing
// is still set and the caller must release it; the refusals release it here.
QCoro::Task<bool> ScanAndOrderPage::askGuestBeforePlacing() {
  QPointer<ScanAndOrderPage> self(this);
  // Held from the first wait on, so a second press while verifying returns at once; left
  // held when the guest is ready.
  m_->placing = true;
  const bool verified = co_await m_->ensureVerified();
  if (!self) co_return false;
  if (!verified) {
    m_->placing = false;
    redraw();
    co_return false;
  }
  // Comes after verification because signing in by SMS already fills the phone. A guest who signed
  // in by e-mail is the likely one to be asked.
  if (isPhoneRequired() && m_->customerPhone.isEmpty()) {
    const bool taken = co_await promptPhoneForOrder();
    if (!self) co_return false;
    if (!taken) {
      m_->placing = false;
      redraw();
      co_return false;
    }
  }
  co_return true;
}

// Sends the cart's new lines to the store and returns whether they were placed. withCreditPayment
// skips the pay-first check and marks the submission as paid by card.
QCoro::Task<bool> ScanAndOrderPage::placeOrder(bool withCreditPayment) {
  if (!m_->roundMayStart()) co_return false;
  // Where payment comes first the store takes new lines only paid, or held for their
  // hosted checkout: an unpaid round is not sent.
  if (const GuestPaymentSettings payment = m_->getPaymentSettings();
      !withCreditPayment && payment.payBeforeOrder && payment.creditPay) {
    // The draft id can be dereferenced because roundMayStart() refused a page without an order.
    const std::optional<Json> held = session_.snapshot(*m_->draftOrderId, -1);
    // A pending code payment or an approved payment lets the round through. So does a missing
    // snapshot, which leaves the decision to the submission itself.
    if (held && !guest_order::hasPendingCodePay(*held) && !guest_order::hasApprovedPayment(*held)) {
      showSnack(QStringLiteral("Failed to place order: please pay to place your order"), 3000);
      co_return false;
    }
  }
  QPointer<ScanAndOrderPage> self(this);
  const bool ready = co_await askGuestBeforePlacing();
  if (!self || !ready) co_return false;
  redraw();

  QString error;
  bool placed = false;
  bool closedAtStore = false;
  // A table's order that has had an earlier round may have been closed by the store meanwhile, so
  // its state is asked before more lines are sent. Counter orders and first rounds skip the
  // question.
  if (m_->tableId && session_.hasSubmittedItems()) {
    const bool stillOpen = co_await session_.isCurrentOrderOpen();
    if (!self) co_return false;
    closedAtStore = !stillOpen;
  }
  // Nothing is submitted in this case and the result is false. The session and the mechanics both
  // let go of the order, otherwise the next add would go to the closed one.
  if (closedAtStore) {
    session_.clearCurrentOrder();
    showSnack(QStringLiteral("This order has been closed. Starting a new order."), 3000);
    m_->forgetOrder();
  } else {
    const GuestPaymentSettings payment = m_->getPaymentSettings();
    // True for a round paid by card, and for a store that takes cards but lets guests pay
    // afterwards. A pay-first store without that argument gives false.
    const bool flag = withCreditPayment || (payment.creditPay && !payment.payBeforeOrder);
    bool submitted = false;
    try {
      submitted = co_await session_.submitOrder(flag);
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    }
    // The order may have gone through although the page is gone, so the caller gets the real
    // outcome and not a plain false.
    if (!self) co_return submitted;
    // A submission can fail by throwing or by returning false. The exception's text is used as it
    // is; for a plain false the mechanics supply the reason, with this text as the fallback.
    if (error.isEmpty() && !submitted) error = m_->roundFailure(QStringLiteral("Could not submit order"));
    if (error.isEmpty()) {
      placed = true;
      QCoro::connect(store_.refreshSettings(), this, [] {});
      showSnack(QStringLiteral("Order placed successfully"), 2000);
      // A table keeps its draft id, so the next round joins the same order; the counter's page
      // starts afresh.
      if (!m_->tableId) m_->forgetOrder();  // the session moved it to its history
    } else {
      m_->showRoundFailure(error);
    }
  }
  // The closed, failed and placed paths meet here. Left set, the flag would make roundMayStart()
  // refuse further rounds on this page.
  m_->placing = false;
  redraw();
  co_return placed;
}

}  // namespace kestrio
