/*
 * Runs a guest's ordering page for one store: menu, cart, checkout and profile, on top of the
 * mechanics object m_ that comes with the base page. Events change state such as showCheckout_,
 * showProfile_ and m_->verified and then ask for a redraw; redrawNow reads that state, the width
 * and the draft order, and decides what is shown. Orders change through coroutines on the session,
 * and methods that use the page after a wait first check a QPointer to it. Checkout values are
 * kept in the page as well and written to the order again when it is placed.
 */
#include "app/apps/online_order/online_order_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "app/apps/kestrio_online/widgets/accordion_menu_view.h"
#include "app/apps/kestrio_online/widgets/cart_pane.h"
#include "app/apps/kestrio_online/widgets/gallery_dialog.h"
#include "app/apps/kestrio_online/widgets/guest_app_bar.h"
#include "app/apps/kestrio_online/widgets/menu_item_tile.h"
#include "app/apps/online_order/widgets/profile_page.h"
#include "app/domain/orders/entry_json.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/detached_task.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/shell/window_drag_area.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/state/store/store_providers.h"
#include "app/utils/json_text.h"
#include "app/utils/json_utils.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kOnlineOrderPageTag = QStringLiteral("OnlineOrderPage");
const QString kOnlineOrderDemoNoOrders = QStringLiteral("This is a demo: it takes no orders.");
// Widths in pixels. From 900 up, the page shows the category list, the items and the cart column
// side by side; below that it uses the accordion, and below 600 the compact form of it. Exactly
// 900 is wide and exactly 600 is not compact.
constexpr int kOnlineOrderPageWide = 900;
constexpr int kOnlineOrderPageCompact = 600;
constexpr int kOnlineOrderPageCartWidth = 420;
constexpr int kOnlineOrderPageCategoryWidth = 200;
constexpr int kOnlineOrderPageCheckoutWidth = 600;
const QString kOnlineOrderPageStorefront = QStringLiteral("🏪");
const QColor kOnlineOrderPageGreen(0x43, 0xA0, 0x47);

// Gives an empty string both when the value is not an object and when the key is absent, so
// callers can chain lookups on JSON they have not checked.
QString onlineOrderPageField(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  return it == map.end() ? QString() : jsonText(*it);
}

// The cart's column beside the menu: it never holds a narrowed window at the wide
// layout's width; below that width it is hidden anyway.
class OnlineOrderPageCartColumn final : public QWidget {
 public:
  using QWidget::QWidget;
  // The pane inside has a fixed width of 420, which would otherwise become this column's minimum
  // and keep the window from shrinking past it. The height still comes from the layout.
  QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
  QSize sizeHint() const override { return {kOnlineOrderPageCartWidth, QWidget::sizeHint().height()}; }
};

// A copy of the checkout's values, taken when placing starts, so later edits in the page do not
// reach a submission already running. The address list is street, second line, city, state, zip.
struct OnlineOrderPageSubmission {
  std::string kind;
  std::optional<QDateTime> time;
  bool asap = true;
  QStringList address;
  bool withCreditPayment = false;
};

// Kind, time and address written again, then the order sent; the failure's text, empty
// once the store has it. The kind is written only when the order holds another one:
// writing it puts back the flat delivery fee over the one the address's distance set.
QCoro::Task<QString> onlineOrderPageSubmit(OnlineOrderSession* session, OnlineOrderPageSubmission in) {
  // Works on the session and its own copy of the values and never on the page, so placeOrder still
  // gets a result if the page is closed during the wait.
  QString error;
  bool submitted = false;
  // Without a current order this stays empty, which differs from a real kind, so the kind is then
  // written.
  const std::string held = session->currentOrderId() ? session->kind(*session->currentOrderId()) : std::string();
  try {
    if (held != in.kind) co_await session->setOnlineOrderKind(in.kind);
    co_await session->setServiceTime(in.time, in.asap);
    if (in.kind == "delivery") {
      // value() gives an empty string for a missing entry, so a list shorter than five does not
      // read out of range.
      const Json a1 = in.address.value(0).toStdString(), a2 = in.address.value(1).toStdString();
      const Json city = in.address.value(2).toStdString(), state = in.address.value(3).toStdString();
      const Json zip = in.address.value(4).toStdString();
      co_await session->setDeliveryAddress(a1, a2, city, state, zip);
    }
    // Placed before with nothing new (a checkout left unpaid): placed for this choice,
    // not refused as having nothing to submit.
    submitted = co_await session->placeWebOrderAgain(in.withCreditPayment);
    if (!submitted) submitted = co_await session->submitOnlineOrder(in.withCreditPayment);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    // An empty text means success to the caller, so an exception without a message needs some
    // words of its own.
    if (error.isEmpty()) error = QStringLiteral("unknown error");
  }
  // Reached without an exception when both ways of sending returned false.
  if (error.isEmpty() && !submitted) error = QStringLiteral("Could not submit order");
  co_return error;
}

// A free coroutine taking the QPointer by value: the copy lives in the coroutine's own frame, so
// it stays valid even if the callback that started it is destroyed during the wait. A page that is
// already gone counts as not placed.
QCoro::Task<bool> onlineOrderPagePlace(QPointer<OnlineOrderPage> page, bool withCreditPayment) {
  if (!page) co_return false;
  const bool placed = co_await page->placeOrder(withCreditPayment);
  co_return placed;
}

QCoro::Task<bool> onlineOrderPageOpenCheckout(QPointer<OnlineOrderPage> page, bool inSheet) {
  if (page) page->openCheckout(inSheet);
  co_return false;  // nothing is placed here; the checkout places the order
}

// The co_return after the throw is never reached, but it makes this a coroutine. The exception is
// then kept in the task and appears where the task is awaited, like a failed call, instead of
// leaving the call itself.
QCoro::Task<Json> onlineOrderPageNoBackend(QString function) {
  throw std::runtime_error("no backend for " + function.toStdString());
  co_return Json();
}

// Turns a failed result into an exception, because attemptGuestStep, through which logout runs
// this, reports failures as text taken from one.
QCoro::Task<> onlineOrderPageSignOut(supabase::SupabaseClient* client) {
  auto result = co_await client->auth().signOut();
  if (!result.ok()) throw std::runtime_error(result.error().toString().toStdString());
}

// What the page reaches through the guest's own client; it lives as long as the page.
struct OnlineOrderPageGuest {
  std::unique_ptr<SupabaseOneTimeCodeClient> codes;
  std::unique_ptr<GuestPaymentBackend> backend;
};

}  // namespace

OnlineOrderPage* OnlineOrderPage::create(const QString& storeId, StoreProviders& providers, Env env,
                                         QWidget* parent) {
  auto* store = providers.read<PublicStoreContext>();
  auto* session = providers.read<OnlineOrderSession>();
  // The store and the session are required, and without them the caller gets null. The client is
  // optional: lacking it, codes and backend stay null, and loading the profile and signing out on
  // the server are skipped.
  if (!store || !session) return nullptr;
  // Owned through a shared pointer because the dependencies below carry raw pointers to its two
  // members. Storing it in deps.keep ties their lifetime to the page's; without that both would be
  // destroyed when this function returns.
  auto guest = std::make_shared<OnlineOrderPageGuest>();
  Deps deps;
  if (auto* client = providers.read<supabase::SupabaseClient>()) {
    guest->codes =
        std::make_unique<SupabaseOneTimeCodeClient>(*client, SupabaseOneTimeCodeClient::Accounts::newGuests);
    guest->backend = makeSupabaseGuestPaymentBackend(*client);
    deps.currentUser = [client] { return client->auth().currentUser(); };
    deps.signOut = [client] { return onlineOrderPageSignOut(client); };
    deps.client = client;
  }
  deps.codes = guest->codes.get();
  deps.backend = guest->backend.get();
  deps.publicWebBase = env.publicWebBase;
  deps.websiteBase = env.websiteBase;
  deps.go = env.go;
  deps.keep = guest;
  return new OnlineOrderPage(storeId, *session, *store, providers.read<MenuSession>(), std::move(deps), parent);
}

// The base class is initialised before deps_, so mechanicsDeps reads deps while it is still whole;
// only afterwards is it moved into the member.
OnlineOrderPage::OnlineOrderPage(QString storeId, OnlineOrderSession& session, PublicStoreContext& store,
                                 MenuSession* menu, Deps deps, QWidget* parent)
    : GuestPageBase(mechanicsDeps(GuestPageMechanics::Variant::online, std::move(storeId), session, store, menu, deps),
                    parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("OnlineOrderPage"));
  buildFrame();

  // Nothing is loaded for the first frame; the start follows it.
  redrawNow();
  // With the page as context object, the call is dropped if the page is destroyed before the event
  // loop gets to it.
  QTimer::singleShot(0, this, [this] { start(); });
}

OnlineOrderPage::~OnlineOrderPage() {
  // The sheet lives on the window; its content calls into this page.
  if (sheet_) delete sheet_.data();
}

OnlineOrderProfilePage* OnlineOrderPage::profilePage() const { return profile_; }

// Either looks for an existing sign-in or, where no code is needed, marks the guest verified at
// once with no phone or e-mail. started_ is set first because redrawNow won't load a profile
// before it.
void OnlineOrderPage::start() {
  started_ = true;
  loadMenuData();
  if (isOtpRequired()) {
    tryRestoreSession();
  } else {
    m_->verified = true;
    tryRestoreDraftOrder();
  }
  redraw();
}

// ---- identity ----

bool OnlineOrderPage::isOtpRequired() const {
  // The demo takes no orders: its cart needs no sign-in.
  if (guestDemoCopy(storeId_)) return false;
  try {
    return store_.getSetting("online_require_otp", true) == Json(true);
  } catch (const std::exception&) {
    return false;
  }
}

void OnlineOrderPage::tryRestoreSession() {
  // The draft and the profile are loaded only on the change from unverified to verified, so
  // calling this again for a guest who is already signed in does no work twice.
  const bool before = m_->verified;
  m_->tryRestoreSession();
  if (before || !m_->verified) return;
  tryRestoreDraftOrder();
  QCoro::connect(loadCustomerProfile(), this, [] {});
}

// The contact is a phone number unless an e-mail is given. After an e-mail sign-in the phone is
// left empty, and loadCustomerProfile then returns at once, since profiles are looked up by phone.
void OnlineOrderPage::onVerified(const QString& contact, const std::optional<QString>& email) {
  m_->verified = true;
  m_->customerPhone = email ? QString() : contact;
  m_->customerEmail = email;
  tryRestoreDraftOrder();
  QCoro::connect(loadCustomerProfile(), this, [] {});
  redraw();
}

QCoro::Task<> OnlineOrderPage::loadCustomerProfile() {
  if (m_->customerPhone.isEmpty() || !deps_.backend) co_return;
  // Noted before the wait, so that redraws in the meantime do not start a second load for the same
  // phone. It stays noted after a failure too, so redrawNow does not ask again and again.
  profileAskedFor_ = m_->customerPhone;
  QPointer<OnlineOrderPage> self(this);
  GuestPaymentBackend* backend = deps_.backend;
  const QString function = QStringLiteral("customer_profile_read");
  const Json args{{"p_store_id", storeId_.toStdString()}, {"p_phone", m_->customerPhone.toStdString()}};
  Json result;
  // The lambda writes to `result` by reference. That works because this coroutine awaits the step,
  // so its frame, and `result` in it, is still there when the reply comes.
  std::function<QCoro::Task<>()> read = [backend, function, args, &result]() -> QCoro::Task<> {
    result = co_await backend->rpc(function, args);
  };
  const QString error = co_await attemptGuestStep(std::move(read));
  // A guest who has no profile yet gets null, which is not an object, and the page keeps what it
  // has.
  if (!self || !error.isEmpty() || !result.is_object()) co_return;
  customerProfile_ = result;
  // The four fields are taken together and only while no street is set, so an address already
  // entered is not overwritten or mixed with the city of another one. The second address line is
  // not part of the profile and stays as it is.
  if (addr1_.isEmpty()) {
    addr1_ = onlineOrderPageField(result, "street");
    city_ = onlineOrderPageField(result, "city");
    state_ = onlineOrderPageField(result, "state");
    zip_ = onlineOrderPageField(result, "zip");
  }
  redraw();
}

void OnlineOrderPage::tryRestoreDraftOrder() {
  try {
    const std::optional<std::string>& id = session_.currentOrderId();
    // The id alone is not enough: it is adopted only if the session can also give a snapshot of
    // that order.
    if (id && !id->empty() && session_.snapshot(*id)) m_->draftOrderId = *id;
  } catch (const std::exception& e) {
    logw(kOnlineOrderPageTag, QStringLiteral("Could not restore the draft order: %1").arg(e.what()));
  }
}

bool OnlineOrderPage::isOnlineOpen() const { return m_->isOrderingOpen(); }

// A failed sign-out is logged and the page is reset all the same, so the guest is not kept signed
// in on screen by a network error.
QCoro::Task<> OnlineOrderPage::logout() {
  QPointer<OnlineOrderPage> self(this);
  if (deps_.signOut) {
    std::function<QCoro::Task<>()> out = deps_.signOut;
    const QString error = co_await attemptGuestStep(std::move(out));
    if (!error.isEmpty()) logw(kOnlineOrderPageTag, QStringLiteral("Sign-out failed: %1").arg(error));
  }
  if (!self) co_return;
  // Must come before the redraw: redrawNow takes over the session's current order whenever the
  // page has no draft, and would bring the old cart straight back.
  session_.clearCurrentOrder();
  m_->verified = false;
  m_->customerPhone.clear();
  m_->customerEmail.reset();
  m_->forgetOrder();
  showCheckout_ = false;
  m_->cartOpen = false;
  showProfile_ = false;
  redraw();
  if (deps_.go) deps_.go(QStringLiteral("/online/") + storeId_);
}

// ---- menu ----

void OnlineOrderPage::loadMenuData() { loadGuestMenu(*m_, categories_); }

// Which items are loaded depends on the service kind as well as on the category. Without a menu
// session the list is left as it was.
void OnlineOrderPage::loadItemsForCategory(const std::string& categoryId) {
  MenuSession* menu = m_->readMenuSession();
  if (!menu) return;
  categoryItems_ = MenuDataHelper::loadItemsForCategory(*menu, categoryId, m_->serviceKind);
}

// The items are loaded before the redraw because drawDesktopMenu only draws what categoryItems_
// already holds.
void OnlineOrderPage::selectCategory(const std::string& categoryId) {
  selectedCategoryId_ = categoryId;
  loadItemsForCategory(categoryId);
  redraw();
}

// ---- checkout values ----

std::optional<Json> OnlineOrderPage::storeHours() const {
  // No value covers three cases: the store is not loaded, it is not an object, or it has no hours
  // object.
  const std::optional<Json>& info = store_.store();
  if (!info || !info->is_object()) return std::nullopt;
  const Json& hours = entry_json::at(*info, "hours");
  if (!hours.is_object()) return std::nullopt;
  return hours;
}

// Accepts the setting as a number or as text: 20 and " 20 " both give 20. Text that is not a whole
// number, such as "20.5" or "soon", gives the fallback.
int OnlineOrderPage::settingMinutes(const char* key, int fallback) const {
  const Json value = store_.getSetting(key, fallback);
  if (value.is_number_integer()) return value.get<int>();
  bool ok = false;
  const int parsed = jsonText(value).trimmed().toInt(&ok);
  return ok ? parsed : fallback;
}

int OnlineOrderPage::slotIntervalMinutes() const { return settingMinutes("online_time_slot_interval", 15); }
int OnlineOrderPage::leadTimeMinutes() const { return settingMinutes("online_lead_time_minutes", 30); }
// Only a JSON true turns this on; the text "true" compares as different and counts as off.
// Delivery below follows the same rule.
bool OnlineOrderPage::pickupEnabled() const {
  return store_.getSetting("online_pickup_enabled", true) == Json(true);
}
bool OnlineOrderPage::deliveryEnabled() const {
  return store_.getSetting("online_delivery_enabled", true) == Json(true);
}

void OnlineOrderPage::setShowProfile(bool shown) {
  showProfile_ = shown;
  redraw();
}

// Takes street, second line, city, state and zip in the order onlineOrderPageSubmit reads them. A
// shorter list clears the remaining fields.
void OnlineOrderPage::setAddress(const QStringList& fields) {
  addr1_ = fields.value(0);
  addr2_ = fields.value(1);
  city_ = fields.value(2);
  state_ = fields.value(3);
  zip_ = fields.value(4);
}

// ---- cart and checkout ----

void OnlineOrderPage::toggleCart() { m_->toggleCart(); }

// While ordering is closed, or in the demo, the guest only gets a message and no state changes.
// Otherwise a wide page shows the checkout in its body, and a narrow one closes the cart sheet and
// opens a sheet again.
void OnlineOrderPage::openCheckout(bool inSheet) {
  if (!isOnlineOpen()) {
    m_->showClosedSnackBar();
    return;
  }
  if (guestDemoCopy(storeId_)) {
    showSnack(kOnlineOrderDemoNoOrders, 3000);
    return;
  }
  // Set before the sheet is opened again, because the sheet's content is chosen by this flag.
  showCheckout_ = true;
  if (inSheet) {
    if (sheet_) sheet_->finish();
    toggleCart();
  }
  redraw();
}

// On a narrow page the guest returns to the cart sheet. The button that leads here sits inside the
// sheet being closed, so the cart is opened one turn of the event loop later, after this call has
// returned. On a wide page the redraw removes the checkout and the cart column is there already.
void OnlineOrderPage::checkoutBack() {
  showCheckout_ = false;
  if (screenWidth() < kOnlineOrderPageWide) {
    if (sheet_) sheet_->finish();
    QTimer::singleShot(0, this, [this] { toggleCart(); });
  }
  redraw();
}

void OnlineOrderPage::checkoutChanged(const OnlineOrderCheckoutPanel::Changed& values) {
  const std::string kind = values.serviceKind.toStdString();
  // Compared before the new kind is stored. The kind is written to the order only on a real
  // change, since writing it resets the delivery fee to the flat one.
  const bool kindChanged = kind != m_->serviceKind;
  m_->serviceKind = kind;
  isAsap_ = values.isAsap;
  serviceTime_ = values.serviceTime;
  addr1_ = values.addr1;
  addr2_ = values.addr2;
  city_ = values.city;
  state_ = values.state;
  zip_ = values.zip;
  // Each is one locked order edit, so they apply in the order they start.
  if (kindChanged) runDetached(session_.setOnlineOrderKind(kind));
  runDetached(session_.setServiceTime(values.serviceTime, values.isAsap));
  // For other kinds the address stays in the page's fields only, so it is still there if the guest
  // switches back to delivery.
  if (kind == "delivery") {
    runDetached(session_.setDeliveryAddress(addr1_.toStdString(), addr2_.toStdString(), city_.toStdString(),
                                            state_.toStdString(), zip_.toStdString()));
  }
  // An empty name is not written, so clearing the box leaves the name the order already has.
  if (!values.customerName.isEmpty()) session_.setCustomerInfo(values.customerName.toStdString());
}

QCoro::Task<bool> OnlineOrderPage::placeOrder(bool withCreditPayment) {
  if (!m_->roundMayStart()) co_return false;
  QPointer<OnlineOrderPage> self(this);
  // Set before the first wait and cleared after it. A failed submission also gets to the clearing,
  // because onlineOrderPageSubmit returns standard exceptions as text instead of letting them
  // through.
  m_->placing = true;
  redraw();
  OnlineOrderPageSubmission in;
  in.kind = m_->serviceKind;
  in.time = serviceTime_;
  in.asap = isAsap_;
  in.address = address();
  in.withCreditPayment = withCreditPayment;
  QString error = co_await onlineOrderPageSubmit(&session_, std::move(in));
  // The page is gone and nothing can be drawn, but the caller still learns whether the store has
  // the order.
  if (!self) co_return error.isEmpty();
  if (!error.isEmpty()) {
    error = m_->roundFailure(error);
    m_->showRoundFailure(error);
  }
  m_->placing = false;
  redraw();
  co_return error.isEmpty();
}

// Closes the sheet, drops the draft and both view flags and redraws at once with the settings at
// hand. The fresh settings arrive later, as that call is not waited for.
void OnlineOrderPage::resetAfterOrder() {
  if (sheet_) sheet_->finish();
  m_->forgetOrder();
  showCheckout_ = false;
  m_->cartOpen = false;
  runDetached(store_.refreshSettings());
  redraw();
}

QCoro::Task<> OnlineOrderPage::clearTicket() { co_await m_->clearTicket(); }

// Adds the lines of an earlier order to the current draft one after another. The arguments are
// taken by value, since the caller's copies may be gone by the time a wait ends.
QCoro::Task<> OnlineOrderPage::handleReorder(std::vector<Json> lines, std::optional<Json> orderCustomer) {
  if (orderCustomer && orderCustomer->is_object()) {
    const QString street = onlineOrderPageField(*orderCustomer, "addr1");
    // With a street, all five address fields are replaced as one set, even by empty ones; without
    // it, the page's own address stays whole.
    if (!street.isEmpty()) {
      addr1_ = street;
      addr2_ = onlineOrderPageField(*orderCustomer, "addr2");
      city_ = onlineOrderPageField(*orderCustomer, "city");
      state_ = onlineOrderPageField(*orderCustomer, "state");
      zip_ = onlineOrderPageField(*orderCustomer, "zip");
    }
  }
  QPointer<OnlineOrderPage> self(this);
  // Has to succeed before any line is added, because the insert below names no order and goes to
  // the session's current one.
  const std::optional<std::string> orderId = co_await m_->ensureDraftOrderId();
  if (!self || !orderId) co_return;  // the failed creation is logged; the next try starts again
  OnlineOrderSession* session = &session_;
  for (const Json& line : lines) {
    const std::string itemId = onlineOrderPageField(line, "item_id").toStdString();
    const std::string catId = onlineOrderPageField(line, "cat_id").toStdString();
    // A line that lacks either id cannot be found in the menu and is passed over.
    if (itemId.empty() || catId.empty()) continue;
    // A missing or null count means 1, and so does text that is no whole number: " 3 " gives 3,
    // "2.5" gives 1.
    const QString countText =
        line.is_object() && line.contains("count") && !line["count"].is_null() ? onlineOrderPageField(line, "count")
                                                                                : QStringLiteral("1");
    bool ok = false;
    std::int64_t qty = countText.trimmed().toLongLong(&ok);
    if (!ok) qty = 1;
    // Read anew for each line, as the guest may change the service kind while an earlier insert is
    // waiting.
    const std::string kind = m_->serviceKind;
    std::function<QCoro::Task<>()> insert = [session, catId, itemId, qty, kind]() -> QCoro::Task<> {
      co_await session->insertDetailIntoCurrentOrderFromMenu(catId, itemId, qty, kind);
    };
    // Each line is its own step, so one that fails, for instance an item no longer sold, is logged
    // and the others are still tried.
    const QString error = co_await attemptGuestStep(std::move(insert));
    if (!self) co_return;
    if (!error.isEmpty()) logw(kOnlineOrderPageTag, QStringLiteral("Reorder line not added: %1").arg(error));
  }
  showProfile_ = false;
  const int n = static_cast<int>(lines.size());
  greenSnack(QStringLiteral("%1 item%2 added to cart").arg(n).arg(n == 1 ? QString() : QStringLiteral("s")));
  redraw();
}

void OnlineOrderPage::greenSnack(const QString& text) {
  showGuestSnack(snacks_, shownSnacks_, text, 2000, kOnlineOrderPageGreen);
}

// ---- the mechanics' view ----

QCoro::Task<bool> OnlineOrderPage::openVerificationSheet(QString storeName,
                                                         std::function<void(QString, std::optional<QString>)>) {
  // Where no code is needed the guest counts as verified at once and no sheet opens.
  if (!isOtpRequired()) {
    m_->verified = true;
    co_return true;
  }
  QPointer<OnlineOrderPage> self(this);
  ++sheetsOpened_;
  // The callback handed in by the caller is left unnamed and unused. A sign-in goes to onVerified
  // instead, which also restores the draft and loads the profile.
  std::function<void(QString, std::optional<QString>)> verified = [self](QString contact,
                                                                         std::optional<QString> email) {
    if (self) self->onVerified(contact, email);
  };
  const bool ok = co_await runGuestVerificationSheet(this, &sheet_, std::move(storeName),
                                                     gateDeps(deps_.codes, deps_.websiteBase), std::move(verified));
  co_return ok;
}

void OnlineOrderPage::openCartSheet(GuestPaymentSettings payment) {
  QCoro::connect(runCartSheet(std::move(payment)), this, [] {});
}

QCoro::Task<> OnlineOrderPage::runCartSheet(GuestPaymentSettings payment) {
  ++sheetsOpened_;
  // Kept so that redrawNow can refresh the open pane with the same payment settings it was made
  // with.
  sheetPayment_ = payment;
  QPointer<OnlineOrderPage> self(this);
  // Named, not a temporary of the wait: the wait would destroy its captures twice.
  std::function<QWidget*()> content = [self, payment]() -> QWidget* {
    // Decided when the sheet asks for its content. Both variants are made without a parent and
    // handed to the sheet, and the page keeps a pointer to the one it made.
    if (self->showCheckout_) {
      self->sheetCheckout_ = self->buildCheckoutPanel(payment, nullptr);
      return self->sheetCheckout_;
    }
    self->sheetPane_ = self->makeCartPane(payment, true, nullptr);
    return self->sheetPane_;
  };
  co_await runGuestCartSheet(this, &sheet_, std::move(content));
}

void OnlineOrderPage::fillCartInputs(ScanAndOrderCartPane& pane, const GuestPaymentSettings& payment, bool inSheet) {
  pane.setInputs(cartInputs(payment, inSheet));
}

ScanAndOrderCartPane::Inputs OnlineOrderPage::cartInputs(const GuestPaymentSettings& payment, bool inSheet) {
  // Starts from the inputs the guest pages share and changes three of them. Here "place order"
  // opens the checkout and reports that nothing was placed; placeOrder is called from the checkout
  // panel.
  ScanAndOrderCartPane::Inputs in = guestCartInputs(*m_, payment);
  QPointer<OnlineOrderPage> self(this);
  in.onPlaceOrder = [self, inSheet] { return onlineOrderPageOpenCheckout(self, inSheet); };
  // Every card payment of the site goes through the checkout's payment step, which places
  // the order before it charges; the cart never charges by itself.
  in.payBeforeOrder = false;
  in.tipPresets = payment.tipPresets;
  return in;
}

ScanAndOrderCartPane* OnlineOrderPage::makeCartPane(const GuestPaymentSettings& payment, bool inSheet,
                                                    QWidget* parent) {
  ScanAndOrderTicketSummary::Deps summary;
  summary.backend = deps_.backend;
  summary.snacks = snacks_;
  // Made with its inputs: the pane asks for the store's gateway as it is made.
  auto* pane = new ScanAndOrderCartPane(session_, store_, cartInputs(payment, inSheet), std::move(summary), parent);
  // The site's buttons are padded wider than the stations'; the tip row's six chips
  // must still fit the 420 px column.
  pane->setStyleSheet(QStringLiteral("QPushButton { padding-left: 8px; padding-right: 8px; }"));
  return pane;
}

// Used for the page's body, with a parent, and for the sheet, without one. All values are read
// now, so a panel that is already open does not follow later changes to these fields.
OnlineOrderCheckoutPanel* OnlineOrderPage::buildCheckoutPanel(const GuestPaymentSettings& payment, QWidget* parent) {
  // Before a profile is loaded this is an empty object, and each lookup in it gives an empty
  // string.
  const Json profile = customerProfile_.value_or(Json::object());
  // What the page holds wins, field by field, and the profile fills the gaps: a city the guest
  // typed stays, while an empty zip is taken from the profile.
  const auto orProfile = [&profile](const QString& own, const char* key) {
    return own.isEmpty() ? onlineOrderPageField(profile, key) : own;
  };
  OnlineOrderCheckoutPanel::Inputs in;
  in.storeId = storeId_;
  in.orderId = QString::fromStdString(m_->draftOrderId.value_or(""));
  in.initialServiceKind = serviceKind();
  in.pickupEnabled = pickupEnabled();
  in.deliveryEnabled = deliveryEnabled();
  in.slotIntervalMinutes = slotIntervalMinutes();
  in.leadTimeMinutes = leadTimeMinutes();
  in.storeHours = storeHours();
  in.creditPay = payment.creditPay;
  in.cashPay = payment.cashPay;
  in.payBeforeOrder = payment.payBeforeOrder;
  in.returnUrl = m_->buildReturnUrl();
  in.emailReceipt = payment.emailReceipt;
  in.textReceipt = payment.textReceipt;
  in.customerEmail = m_->customerEmail;
  in.customerName = onlineOrderPageField(profile, "name");
  in.addr1 = orProfile(addr1_, "street");
  in.addr2 = addr2_;
  in.city = orProfile(city_, "city");
  in.state = orProfile(state_, "state");
  in.zip = orProfile(zip_, "zip");
  // The callbacks hold a QPointer because a panel in the sheet belongs to the window, not to the
  // page, and could still call back after the page is gone.
  QPointer<OnlineOrderPage> self(this);
  in.onBack = [self] {
    if (self) self->checkoutBack();
  };
  in.onPlaceOrder = [self](bool withCreditPayment) { return onlineOrderPagePlace(self, withCreditPayment); };
  in.onOrderDone = [self] {
    if (self) self->resetAfterOrder();
  };
  in.onChanged = [self](OnlineOrderCheckoutPanel::Changed values) {
    if (self) self->checkoutChanged(values);
  };
  OnlineOrderCheckoutPanel::Deps d;
  d.store = &store_;
  d.session = &session_;
  d.backend = deps_.backend;
  d.timers = deps_.timers;
  d.clock = deps_.clock;
  d.paymentStep = deps_.paymentStep;
  d.receiptStep = deps_.receiptStep;
  d.client = deps_.client;
  d.publicWebBase = deps_.publicWebBase;
  d.websiteBase = deps_.websiteBase;
  auto* panel = new OnlineOrderCheckoutPanel(std::move(in), std::move(d), parent);
  panel->setObjectName(QStringLiteral("OnlineCheckoutPanel"));
  return panel;
}

// ---- the frame ----

QWidget* OnlineOrderPage::buildAppBar() {
  appBar_ = new QFrame(this);
  ui::setRole(appBar_, "appbar");
  appBar_->setFixedHeight(ui::metrics::appBarHeight);
  makeWindowDragArea(appBar_);
  auto* h = new QHBoxLayout(appBar_);
  h->setContentsMargins(4, 0, 8, 0);
  h->setSpacing(4);
  back_ = guestBarButton(QStringLiteral("←"), QStringLiteral("Back"), appBar_);
  connect(back_, &QToolButton::clicked, this, [this] {
    if (deps_.go) deps_.go(QStringLiteral("/online/") + storeId_);
  });
  titleArea_ = new QWidget(appBar_);
  titleArea_->setCursor(Qt::PointingHandCursor);
  // A plain QWidget has no clicked signal, so eventFilter turns a press and release on the store's
  // name into a click.
  titleArea_->installEventFilter(this);
  auto* th = new QHBoxLayout(titleArea_);
  th->setContentsMargins(0, 0, 0, 0);
  th->setSpacing(10);
  title_ = new QLabel(titleArea_);
  title_->setTextFormat(Qt::PlainText);
  title_->setMinimumWidth(40);
  // With the Ignored policy the label takes whatever width is left instead of demanding room for
  // the full name. drawAppBar then shortens the name to that width.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  th->addWidget(title_, 1);
  cart_ = guestBarButton(QStringLiteral("🛒"), QStringLiteral("Cart"), appBar_);
  connect(cart_, &QToolButton::clicked, this, [this] { toggleCart(); });
  // The badge is a child of the button and in no layout; drawAppBar places it by hand.
  cartBadge_ = guestCountBadge(cart_);
  more_ = guestBarButton(QStringLiteral("⋮"), QStringLiteral("More"), appBar_);
  more_->setPopupMode(QToolButton::InstantPopup);
  accountMenu_ = new QMenu(more_);
  accountMenu_->setObjectName(QStringLiteral("AccountMenu"));
  // Connected once to the menu, not to its entries, because drawAccountMenu throws the entries
  // away and makes new ones on each draw. The string in an action's data says which entry was
  // chosen.
  connect(accountMenu_, &QMenu::triggered, this, [this](QAction* a) { chooseAccountEntry(a->data().toString()); });
  more_->setMenu(accountMenu_);
  h->addWidget(back_);
  h->addWidget(titleArea_, 1);
  h->addWidget(cart_);
  h->addWidget(more_);
  return appBar_;
}

// Builds three stacked pages (main, checkout and profile) and leaves the last two empty until they
// are needed. The widgets made here stay for the life of the page; redrawNow only switches, hides
// and fills them.
void OnlineOrderPage::buildBody(QVBoxLayout* v) {
  body_ = new QStackedWidget(this);
  v->addWidget(body_, 1);

  mainPage_ = new QWidget(body_);
  auto* mv = new QVBoxLayout(mainPage_);
  mv->setContentsMargins(0, 0, 0, 0);
  mv->setSpacing(0);
  banner_ = new QFrame(mainPage_);
  banner_->setObjectName(QStringLiteral("closedBanner"));
  banner_->setAttribute(Qt::WA_StyledBackground);
  auto* bh = new QHBoxLayout(banner_);
  bh->setContentsMargins(16, 10, 16, 10);
  auto* bannerIcon = new QLabel(QStringLiteral("ℹ"), banner_);
  auto* bannerText = new QLabel(
      QStringLiteral("Online ordering is currently not available. You can still browse the menu."), banner_);
  bannerText->setWordWrap(true);
  bh->addWidget(bannerIcon);
  bh->addWidget(bannerText, 1);
  banner_->hide();
  mv->addWidget(banner_);

  auto* row = new QWidget(mainPage_);
  auto* rh = new QHBoxLayout(row);
  rh->setContentsMargins(0, 0, 0, 0);
  rh->setSpacing(0);
  // Holds the message for an empty menu, a blank page for when there is no menu session, and the
  // wide layout. The accordion of the narrow layout joins later, when drawMenuArea first needs it.
  menuArea_ = new QStackedWidget(row);
  emptyMenu_ = new QLabel(QStringLiteral("No menu categories available"), menuArea_);
  emptyMenu_->setAlignment(Qt::AlignCenter);
  ui::setRole(emptyMenu_, "caption");
  noMenu_ = new QWidget(menuArea_);
  menuArea_->addWidget(emptyMenu_);
  menuArea_->addWidget(noMenu_);

  desktop_ = new QWidget(menuArea_);
  auto* dh = new QHBoxLayout(desktop_);
  dh->setContentsMargins(0, 0, 0, 0);
  dh->setSpacing(0);
  auto* catScroll = new QScrollArea(desktop_);
  catScroll->setFixedWidth(kOnlineOrderPageCategoryWidth);
  catScroll->setWidgetResizable(true);
  catScroll->setFrameShape(QFrame::NoFrame);
  catScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* catBody = new QWidget(catScroll);
  catList_ = new QVBoxLayout(catBody);
  catList_->setContentsMargins(0, 8, 0, 8);
  catList_->setSpacing(0);
  // This stretch stays the last item of the list. drawDesktopMenu counts on that: it removes rows
  // until one item is left and inserts the new ones in front.
  catList_->addStretch(1);
  catScroll->setWidget(catBody);
  auto* divider = new QFrame(desktop_);
  divider->setObjectName(QStringLiteral("menuDivider"));
  divider->setFixedWidth(1);
  itemsScroll_ = new QScrollArea(desktop_);
  itemsScroll_->setWidgetResizable(true);
  itemsScroll_->setFrameShape(QFrame::NoFrame);
  dh->addWidget(catScroll);
  dh->addWidget(divider);
  dh->addWidget(itemsScroll_, 1);
  menuArea_->addWidget(desktop_);
  rh->addWidget(menuArea_, 1);

  cartArea_ = new OnlineOrderPageCartColumn(row);
  cartArea_->setMaximumWidth(kOnlineOrderPageCartWidth);
  auto* cv = new QVBoxLayout(cartArea_);
  cv->setContentsMargins(0, 0, 0, 0);
  cartArea_->hide();
  rh->addWidget(cartArea_);
  mv->addWidget(row, 1);

  bottomBar_ = new GuestCartBar(mainPage_);
  connect(bottomBar_, &GuestCartBar::tapped, this, [this] { toggleCart(); });
  mv->addWidget(bottomBar_);
  body_->addWidget(mainPage_);

  checkoutPage_ = new QWidget(body_);
  auto* ch = new QHBoxLayout(checkoutPage_);
  ch->setContentsMargins(0, 0, 0, 0);
  body_->addWidget(checkoutPage_);

  profileHolder_ = new QWidget(body_);
  auto* pv = new QVBoxLayout(profileHolder_);
  pv->setContentsMargins(0, 0, 0, 0);
  body_->addWidget(profileHolder_);
  body_->setCurrentWidget(mainPage_);
}

bool OnlineOrderPage::eventFilter(QObject* watched, QEvent* event) {
  // The press is consumed so that it does not go on to the app bar, which is a window drag area;
  // otherwise a click on the name would start moving the window.
  if (watched == titleArea_ && event->type() == QEvent::MouseButtonPress) return true;
  if (watched == titleArea_ && event->type() == QEvent::MouseButtonRelease) {
    if (deps_.go) deps_.go(QStringLiteral("/online/") + storeId_);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The label may hold a shortened name, so the full one is read from the tooltip, where drawAppBar
// puts it.
QString OnlineOrderPage::title() const { return title_->toolTip(); }

// Null unless the accordion is what the menu area shows now; one that was made earlier and is
// hidden behind the wide layout does not count.
AccordionMenuView* OnlineOrderPage::menuView() const {
  return accordion_ && menuArea_->currentWidget() == accordion_ ? accordion_ : nullptr;
}

QWidget* OnlineOrderPage::desktopMenu() const { return menuArea_->currentWidget() == desktop_ ? desktop_ : nullptr; }

QStringList OnlineOrderPage::accountEntries() const {
  QStringList out;
  for (QAction* a : accountMenu_->actions()) {
    if (!a->isSeparator()) out << a->data().toString();
  }
  return out;
}

// Being verified is tested here again, as a value can also be passed in without going through the
// menu. An unknown value does nothing.
void OnlineOrderPage::chooseAccountEntry(const QString& value) {
  if (value == u"profile" && m_->verified) {
    setShowProfile(true);
  } else if (value == u"language") {
    runDetached(store_.toggleLocale());
  } else if (value == u"logout" && m_->verified) {
    QCoro::connect(logout(), this, [] {});
  }
}

void OnlineOrderPage::drawAccountMenu() {
  accountMenu_->clear();
  if (m_->verified) accountMenu_->addAction(QStringLiteral("👤  My Profile"))->setData(QStringLiteral("profile"));
  accountMenu_->addAction(QStringLiteral("文  Language"))->setData(QStringLiteral("language"));
  if (m_->verified) {
    accountMenu_->addSeparator();
    accountMenu_->addAction(QStringLiteral("⎋  Logout"))->setData(QStringLiteral("logout"));
  }
}

void OnlineOrderPage::drawAppBar(int lines, bool compact) {
  const QString url = jsonText(store_.getSetting("store_icon", nullptr)).trimmed();
  const int side = compact ? 28 : 36;
  // The picture is made again only when its address or size changes (28 px compact, 36 otherwise).
  // Redraws are frequent, and a new widget each time would have to get the image anew.
  if (!icon_ || url != iconUrl_ || icon_->width() != side) {
    delete icon_;
    NetworkImage::Fallback fallback;
    fallback.glyph = kOnlineOrderPageStorefront;
    fallback.glyphSize = compact ? 16 : 20;
    icon_ = new NetworkImage(url, fallback, titleArea_, deps_.images);
    icon_->setObjectName(QStringLiteral("storeIcon"));
    icon_->setFixedSize(side, side);
    icon_->setCornerRadius(6);
    static_cast<QHBoxLayout*>(titleArea_->layout())->insertWidget(0, icon_);
    iconUrl_ = url;
  }
  const QString name = m_->getStoreName();
  QFont font = title_->font();
  font.setPointSizeF(compact ? 14 : 18);
  font.setBold(true);
  // Set before the text, because the shortening below measures with the label's font. Its floor of
  // 40 px covers a label that has not been laid out yet.
  title_->setFont(font);
  // One line, cut with an ellipsis; the whole name stays in the tooltip.
  title_->setText(title_->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, title_->width())));
  title_->setToolTip(name);

  cart_->setVisible(lines > 0);
  cartBadge_->setVisible(lines > 0);
  cartBadge_->setText(guestBadgeText(lines));
  // The badge must have its new size before it is placed, since its width sets the position: on a
  // button 40 px wide, a badge of 16 goes to x = 24, flush with the right edge.
  cartBadge_->adjustSize();
  cartBadge_->move(cart_->width() - cartBadge_->width(), 0);
  drawAccountMenu();
}

QWidget* OnlineOrderPage::buildMenuItemTile(const std::optional<Json>& snapshot, const Json& item,
                                            const std::map<std::string, int>& itemCounts, QWidget* parent) {
  const Json* order = snapshot ? &*snapshot : nullptr;
  const std::string itemId = onlineOrderPageField(item, "id").toStdString();
  const auto qtyIt = itemCounts.find(itemId);
  const int quantity = qtyIt == itemCounts.end() ? 0 : qtyIt->second;
  // The order line the minus button works on. A quick item uses its simple line, any other item
  // the last line added. If none is found, the tile gets no decrement callback.
  std::optional<std::string> minusLine;
  if (entry_json::at(item, "quick_eligible") == Json(true) && quantity > 0) {
    minusLine = MenuDataHelper::findSimpleDetailIdForItem(order, itemId);
  } else if (quantity >= 1) {
    minusLine = MenuDataHelper::findLastDetailIdForItem(order, itemId);
  }
  const Json rows = safeListOfMaps(entry_json::at(item, "sub_prices"));
  // Needs both the flag and at least two rows; an item with a single price row is shown as one
  // with a plain price.
  const bool multi = entry_json::at(item, "has_multi_price") == Json(true) && rows.size() > 1;

  MenuItemTileData d;
  d.name = onlineOrderPageField(item, "name").toStdString();
  d.lan2Name = onlineOrderPageField(item, "lan2").toStdString();
  d.description = onlineOrderPageField(item, "description").toStdString();
  d.priceLabel = onlineOrderPageField(item, "price_label").toStdString();
  if (!entry_json::at(item, "image_url").is_null()) d.imageUrl = onlineOrderPageField(item, "image_url").toStdString();
  d.icon = onlineOrderPageField(item, "icon").trimmed().toStdString();
  d.gallery = guest_menu::webGallery(entry_json::at(item, "gallery"));
  d.useLan2 = store_.isLan2();
  d.hasMultiPrice = multi;
  d.subPrices.assign(rows.begin(), rows.end());
  if (multi) d.subPriceCounts = MenuDataHelper::subPriceCountsForItem(order, itemId);
  d.quantity = quantity;
  d.compact = false;
  const std::string category = onlineOrderPageField(item, "category").toStdString();
  const QString name = QString::fromStdString(d.name);
  // The callbacks outlive this call, so they copy the strings they need and hold the page through
  // a QPointer.
  QPointer<OnlineOrderPage> self(this);
  const auto add = [self, itemId, name, category] {
    if (self) QCoro::connect(self->m_->addItemToCart(itemId, name, category), self.data(), [] {});
  };
  d.onAdd = add;
  d.onAddSubPrice = [self, itemId, name, category](Json row) {
    if (self)
      QCoro::connect(self->m_->addItemToCartWithSubPrice(itemId, name, category, std::move(row)), self.data(), [] {});
  };
  // Keeps its own copy of the snapshot and finds the line in the order as it was when the tile was
  // drawn. If that price has no line there, nothing happens.
  d.onRemoveSubPrice = [self, snapshot, itemId](Json row) {
    const auto line = MenuDataHelper::findDetailIdForSubPrice(snapshot ? &*snapshot : nullptr, itemId,
                                                              onlineOrderPageField(row, "id").toStdString());
    if (line && self) QCoro::connect(self->m_->changeDetailQty(*line, -1), self.data(), [] {});
  };
  if (minusLine) {
    d.onDecrement = [self, line = *minusLine] {
      if (self) QCoro::connect(self->m_->changeDetailQty(line, -1), self.data(), [] {});
    };
  }
  if (!d.gallery.empty()) {
    d.onOpenGallery = [self, pictures = d.gallery, add] {
      if (!self) return;
      // The dialog wants a coroutine, so the tile's plain add is wrapped in one. It finishes as
      // soon as the add has been started and does not wait for the item to reach the order.
      ScanAndOrderGalleryDialog::AddFn onAdd = [add]() -> QCoro::Task<> {
        add();
        co_return;
      };
      runDetached(showScanAndOrderGalleryDialog(self.data(), std::move(onAdd), pictures));
    };
  }
  auto* holder = new QWidget(parent);
  auto* hv = new QVBoxLayout(holder);
  hv->setContentsMargins(12, 0, 0, 8);
  auto* tile = new ScanAndOrderMenuItemTile(std::move(d), holder, deps_.images);
  hv->addWidget(tile);
  tiles_.emplace_back(tile);
  return holder;
}

void OnlineOrderPage::drawDesktopMenu(const std::optional<Json>& snapshot) {
  const Json* order = snapshot ? &*snapshot : nullptr;
  // With nothing selected, the first category is chosen on the next turn of the event loop,
  // because selectCategory asks for a redraw and this code is already drawing. The pending flag
  // stops further draws from queuing the same call, and the conditions are tested again since the
  // guest may have chosen, or the page narrowed, in between.
  if (!selectedCategoryId_ && !categories_.empty() && !selectionPending_) {
    selectionPending_ = true;
    QTimer::singleShot(0, this, [this] {
      selectionPending_ = false;
      if (!selectedCategoryId_ && !categories_.empty() && width() >= kOnlineOrderPageWide)
        selectCategory(categories_.front().id);
    });
  }
  const ui::Palette& palette = ui::paletteOf(this);
  const std::map<std::string, int> catCounts = MenuDataHelper::catCountsForDraft(order);
  // Empties the list down to the stretch at its end. takeAt gives up only the layout item, so the
  // button is deleted separately, and with deleteLater, because the redraw may stem from a click
  // on that very button.
  while (catList_->count() > 1) {
    QLayoutItem* it = catList_->takeAt(0);
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  categoryRows_.clear();
  int index = 0;
  for (const MenuCategory& cat : categories_) {
    const bool selected = selectedCategoryId_ && *selectedCategoryId_ == cat.id;
    CategoryRow r;
    r.button = new QPushButton(catList_->parentWidget());
    r.button->setFlat(true);
    r.button->setCursor(Qt::PointingHandCursor);
    r.button->setMinimumHeight(48);
    r.button->setAccessibleName(QString::fromStdString(cat.name));
    if (selected)
      r.button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 0; }")
                                  .arg(ui::css(palette.primary.lighter(185))));
    else
      r.button->setStyleSheet(
          QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 0; }"));
    auto* rh = new QHBoxLayout(r.button);
    rh->setContentsMargins(16, 8, 12, 8);
    r.name = new QLabel(QString::fromStdString(cat.name), r.button);
    r.name->setWordWrap(true);
    // The labels lie on top of the button and would take the clicks; being transparent to the
    // mouse, they let them through.
    r.name->setAttribute(Qt::WA_TransparentForMouseEvents);
    r.name->setStyleSheet(selected ? QStringLiteral("font-weight: bold; color: %1;").arg(ui::css(palette.primary))
                                   : QStringLiteral("font-weight: 500;"));
    r.badge = guestCountBadge(r.button);
    r.badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto count = catCounts.find(cat.id);
    const int n = count == catCounts.end() ? 0 : count->second;
    r.badge->setText(guestBadgeText(n));
    r.badge->setVisible(n > 0);
    rh->addWidget(r.name, 1);
    rh->addWidget(r.badge);
    // A copy, because the button can outlive the category entry it was made from.
    const std::string id = cat.id;
    connect(r.button, &QPushButton::clicked, this, [this, id] { selectCategory(id); });
    catList_->insertWidget(index++, r.button);
    categoryRows_.push_back(r);
  }

  // The items are built as a new widget, which would start at the top, so the position is noted
  // here and set again at the end.
  const int scrollY = itemsScroll_->verticalScrollBar()->value();
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 16, 16, 16);
  col->setSpacing(0);
  // These point into the body that is about to be thrown away. Cleared first, they stay null for
  // parts the new body does not have, such as a category without a description.
  catTitle_ = nullptr;
  catDescription_ = nullptr;
  catCount_ = nullptr;
  itemsText_ = nullptr;
  tiles_.clear();
  // Stays null when nothing is selected or the selected category is no longer in the menu; the
  // heading is then left out.
  const MenuCategory* current = nullptr;
  for (const MenuCategory& cat : categories_) {
    if (selectedCategoryId_ && cat.id == *selectedCategoryId_) current = &cat;
  }
  if (current) {
    auto* head = new QWidget(body);
    auto* hv = new QVBoxLayout(head);
    hv->setContentsMargins(12, 0, 0, 12);
    hv->setSpacing(4);
    catTitle_ = new QLabel(QString::fromStdString(current->name), head);
    catTitle_->setStyleSheet(
        QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(ui::css(palette.primary)));
    hv->addWidget(catTitle_);
    if (!current->description.empty()) {
      catDescription_ = new QLabel(QString::fromStdString(current->description), head);
      catDescription_->setWordWrap(true);
      ui::setRole(catDescription_, "caption");
      hv->addWidget(catDescription_);
    }
    catCount_ = new QLabel(QStringLiteral("%1 Items").arg(current->itemCount), head);
    ui::setRole(catCount_, "caption");
    hv->addWidget(catCount_);
    col->addWidget(head);
    auto* line = new QFrame(body);
    line->setFrameShape(QFrame::HLine);
    ui::setRole(line, "divider");
    col->addWidget(line);
    col->addSpacing(8);
  }
  if (!categoryItems_.empty()) {
    const std::map<std::string, int> itemCounts = MenuDataHelper::itemCountsForDraft(order);
    bool first = true;
    for (const Json& item : categoryItems_) {
      if (!first) {
        auto* line = new QFrame(body);
        line->setFrameShape(QFrame::HLine);
        ui::setRole(line, "divider");
        col->addWidget(line);
        col->addSpacing(8);
      }
      first = false;
      col->addWidget(buildMenuItemTile(snapshot, item, itemCounts, body));
    }
    col->addStretch(1);
  } else {
    // An empty list has two meanings: the chosen category has no items, or none has been chosen
    // yet, as on the first wide draw.
    itemsText_ = new QLabel(selectedCategoryId_ ? QStringLiteral("No items in this category")
                                                : QStringLiteral("Select a category"),
                            body);
    itemsText_->setAlignment(Qt::AlignCenter);
    ui::setRole(itemsText_, "caption");
    col->addWidget(itemsText_, 1);
  }
  // setWidget would delete the old body on the spot, perhaps while one of its tiles is still
  // handling the click that led here. Taking it out first allows a delayed deletion.
  if (QWidget* old = itemsScroll_->takeWidget()) old->deleteLater();
  itemsScroll_->setWidget(body);
  // The scroll bar limits the value to its range, so a list that has become shorter ends up at its
  // own end.
  itemsScroll_->verticalScrollBar()->setValue(scrollY);
}

void OnlineOrderPage::drawMenuArea(const std::optional<Json>& snapshot, bool wide, bool compact) {
  if (categories_.empty()) {
    menuArea_->setCurrentWidget(emptyMenu_);
    return;
  }
  // Tested before the menu session, because the wide layout draws from the categories and items
  // already loaded, while the accordion needs the session itself.
  if (wide) {
    drawDesktopMenu(snapshot);
    menuArea_->setCurrentWidget(desktop_);
    return;
  }
  MenuSession* menu = m_->readMenuSession();
  if (!menu) {
    menuArea_->setCurrentWidget(noMenu_);
    return;
  }
  // The current accordion, null the first time, goes in, and the one now in use comes back; it has
  // to be stored for the next draw and for menuView.
  accordion_ = showGuestAccordion(menuArea_, accordion_, *m_, menu, snapshot, compact);
}

void OnlineOrderPage::drawCheckoutBody(const GuestPaymentSettings& payment) {
  // Built once per checkout and then left alone, so a redraw does not wipe what the guest is
  // typing. redrawNow removes it when the checkout closes.
  if (!checkout_) {
    auto* panel = buildCheckoutPanel(payment, checkoutPage_);
    panel->setMaximumWidth(kOnlineOrderPageCheckoutWidth);
    auto* h = static_cast<QHBoxLayout*>(checkoutPage_->layout());
    h->addStretch(1);
    // A stretch of 100 against 1 on either side gives the panel nearly all the width until its
    // maximum. On a 900 px page its share would be about 882, so it stops at 600 and the sides get
    // some 150 each.
    h->addWidget(panel, 100);
    h->addStretch(1);
    checkout_ = panel;
  }
}

void OnlineOrderPage::drawProfile() {
  // One profile page per opening: it keeps its state over redraws, and also the phone and e-mail
  // it was made with. Closing deletes it, so the next opening starts afresh.
  if (profile_) return;
  QPointer<OnlineOrderPage> self(this);
  GuestPaymentBackend* backend = deps_.backend;
  OnlineOrderProfilePage::Rpc rpc = [backend](QString function, Json args) {
    return backend ? backend->rpc(std::move(function), std::move(args)) : onlineOrderPageNoBackend(function);
  };
  auto* page = new OnlineOrderProfilePage(
      storeId_, m_->customerPhone, m_->customerEmail,
      [self] {
        if (self) self->setShowProfile(false);
      },
      [self](std::vector<Json> lines, std::optional<Json> customer) {
        if (self) QCoro::connect(self->handleReorder(std::move(lines), std::move(customer)), self.data(), [] {});
      },
      std::move(rpc), profileHolder_);
  profileHolder_->layout()->addWidget(page);
  profile_ = page;
}

// Brings the whole page in line with the current state and may run at any time. The order matters:
// the draft is settled first, then its snapshot, line count and total are read, and only then are
// the parts drawn from them.
void OnlineOrderPage::redrawNow() {
  const int body = width();
  const bool wide = body >= kOnlineOrderPageWide;
  const bool compact = body < kOnlineOrderPageCompact;

  // An order may have become current in the session without passing through the page; it is taken
  // over only if the page has no draft of its own.
  if (!m_->draftOrderId || m_->draftOrderId->empty()) {
    const std::optional<std::string>& current = session_.currentOrderId();
    if (current && !current->empty()) m_->draftOrderId = *current;
  }
  const std::optional<Json> snapshot = m_->draftSnapshot();
  const int lines = GuestPageMechanics::lineCountOf(snapshot);
  const double total = GuestPageMechanics::totalOf(snapshot);
  const GuestPaymentSettings payment = m_->getPaymentSettings();

  // The app bar goes by the width of the window, while the body goes by the width of the page
  // itself.
  drawAppBar(lines, window()->width() < kOnlineOrderPageCompact);
  // A sign-in the adds restored on their own (the code gate's path runs through here
  // too) still brings the guest's profile, once per phone.
  if (started_ && m_->verified && !m_->customerPhone.isEmpty() && m_->customerPhone != profileAskedFor_)
    QCoro::connect(loadCustomerProfile(), this, [] {});

  // Hidden right away, because deleteLater leaves the widget alive until the event loop runs
  // again. The pointer is cleared so that drawProfile makes a new page next time.
  if (!showProfile_ && profile_) {
    profile_->hide();
    profile_->deleteLater();
    profile_ = nullptr;
  }
  if (!showCheckout_ && checkout_) {
    checkout_->hide();
    checkout_->deleteLater();
    checkout_ = nullptr;
    // Takes out the stretches on both sides along with the panel's own item; left in place, they
    // would add up each time the checkout opens. Deleting a layout item does not delete its
    // widget.
    auto* h = checkoutPage_->layout();
    while (h->count() > 0) delete h->takeAt(0);
  }

  // The profile goes before the checkout, and the checkout fills the body only on a wide page. If
  // the window is narrowed during checkout, the main page appears but the panel is kept, and
  // widening brings it back with its contents.
  if (showProfile_) {
    drawProfile();
    body_->setCurrentWidget(profileHolder_);
  } else if (wide && showCheckout_) {
    drawCheckoutBody(payment);
    body_->setCurrentWidget(checkoutPage_);
  } else {
    body_->setCurrentWidget(mainPage_);
    desktop_->setStyleSheet(
        QStringLiteral("#menuDivider { background: %1; }").arg(ui::css(ui::paletteOf(this).outlineVariant)));
    // Only an explicit false shows the banner; an absent setting counts as open. openCheckout asks
    // the mechanics instead, through isOnlineOpen.
    const bool closed = store_.getSetting("online_open", true) == Json(false);
    banner_->setVisible(closed);
    const ui::Palette& palette = ui::paletteOf(this);
    banner_->setStyleSheet(QStringLiteral("#closedBanner { background: %1; } #closedBanner QLabel { color: %2; }")
                               .arg(ui::css(palette.errorContainer), ui::css(palette.onErrorContainer)));
    drawMenuArea(snapshot, wide, compact);
    cartArea_->setVisible(wide);
    if (wide) {
      // The pane is made on the first wide draw and afterwards only gets new inputs. When the page
      // narrows it is hidden together with its column and kept for later.
      if (!cartPane_) {
        cartPane_ = makeCartPane(payment, false, cartArea_);
        cartPane_->setFixedWidth(kOnlineOrderPageCartWidth);
        cartArea_->layout()->addWidget(cartPane_);
      } else {
        fillCartInputs(*cartPane_, payment, false);
      }
    }
    // The bar stands in for the cart column: it shows on narrow pages only, when there is
    // something in the cart and the cart is not open already.
    bottomBar_->setVisible(!wide && lines > 0 && !m_->cartOpen);
    bottomBar_->draw(lines, total);
  }
  // An open cart sheet belongs to the window and not to the stacked pages, so it is refreshed here
  // whichever of them is showing.
  if (sheetPane_) fillCartInputs(*sheetPane_, sheetPayment_, true);
}

}  // namespace kestrio
