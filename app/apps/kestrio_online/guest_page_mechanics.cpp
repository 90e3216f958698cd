/*
 * Turns a guest's taps on an ordering page into edits of one draft order held by the session. An
 * add passes the open check, on the web page the identity check, then obtains the shared draft
 * order, inserts the line, and ends in the item editor or a message through the view. The draft
 * id, the creation in progress and the guest's contact data are the shared state that these steps
 * read and write. Because the page can go away during a wait, coroutines that touch this object
 * after a wait hold a QPointer to it and test it first.
 */
#include "app/apps/kestrio_online/guest_page_mechanics.h"

#include <qcoro/qcorosignal.h>

#include <QStringList>

#include "app/platform/haptic_feedback.h"
#include "app/state/menu_session.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kGuestPageMechanicsTag = QStringLiteral("GuestPage");

// A null map, a non-object or a missing key gives an empty string, so callers can chain fallbacks
// on isEmpty() without checking the JSON's shape.
QString guestPageMechanicsField(const Json* map, const char* key) {
  if (!map || !map->is_object()) return {};
  const auto it = map->find(key);
  return it == map->end() ? QString() : jsonText(*it);
}

}  // namespace

// The step is taken by value so that it lives in this coroutine's frame: a coroutine lambda reads
// its captures from the closure object, which must outlast its waits.
QCoro::Task<QString> attemptGuestStep(std::function<QCoro::Task<>()> step) {
  QString error;
  try {
    co_await step();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    // An empty result means success to the callers, so an exception without a message still needs
    // some text.
    if (error.isEmpty()) error = QStringLiteral("unknown error");
  }
  co_return error;
}

// The first call wins and later ones are ignored. The id and error are stored before the signal
// because waiters resume on it and read id() straight away.
void GuestDraftCreation::finish(std::optional<std::string> id, QString error) {
  if (done_) return;
  done_ = true;
  id_ = std::move(id);
  error_ = std::move(error);
  emit settled();
}

GuestPageMechanics::GuestPageMechanics(Deps deps, View& view, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), view_(view) {}

// Tries the store record's name, then store_name in the online settings, then the store_name
// setting. Each is trimmed first, so a name of blanks falls through to the next source; the store
// id is the last resort.
QString GuestPageMechanics::getStoreName() const {
  if (PublicStoreContext* store = deps_.store) {
    if (store->store()) {
      const QString name = guestPageMechanicsField(&*store->store(), "name").trimmed();
      if (!name.isEmpty()) return name;
    }
    if (store->onlineSettings()) {
      const QString top = guestPageMechanicsField(&*store->onlineSettings(), "store_name").trimmed();
      if (!top.isEmpty()) return top;
    }
    const QString setting = jsonText(store->getSetting("store_name", "")).trimmed();
    if (!setting.isEmpty()) return setting;
  }
  return deps_.storeId;
}

MenuSession* GuestPageMechanics::readMenuSession() const {
  if (deps_.menu) return deps_.menu;
  if (!deps_.store) return nullptr;
  // The context hands out sessions by name under a general type; the cast yields null if the one
  // under "menu" is not a MenuSession.
  return dynamic_cast<MenuSession*>(deps_.store->session("menu"));
}

bool GuestPageMechanics::isLan2() const { return deps_.store && deps_.store->isLan2(); }

// Marks the guest verified when the signed-in user has a phone or an e-mail, and changes nothing
// when both are empty. Exceptions are logged here and not passed on, so ensureVerified can still
// go on to the verification sheet.
void GuestPageMechanics::tryRestoreSession() {
  try {
    const Json user = deps_.currentUser ? deps_.currentUser() : Json();
    if (!user.is_object() || user.empty()) return;
    QString phone;
    const auto own = user.find("phone");
    // The metadata's phone is consulted only when the user's own phone is missing or null; an own
    // phone that is an empty string does not fall back.
    if (own != user.end() && !own->is_null()) {
      phone = jsonText(*own);
    } else {
      const auto meta = user.find("user_metadata");
      if (meta != user.end()) phone = guestPageMechanicsField(&*meta, "phone");
    }
    const QString email = guestPageMechanicsField(&user, "email");
    if (phone.isEmpty() && email.isEmpty()) return;
    verified = true;
    // On the web page the account's values replace what was held. On the table page a phone
    // already held stays: with "111" held and "222" in the account, "111" is kept.
    if (deps_.variant == Variant::online) {
      if (!email.isEmpty()) customerEmail = email;
      if (!phone.isEmpty()) customerPhone = phone;
    } else if (!phone.isEmpty() && customerPhone.isEmpty()) {
      customerPhone = phone;
    }
    view_.redraw();
  } catch (const std::exception& e) {
    logw(kGuestPageMechanicsTag, QStringLiteral("Could not restore the guest's sign-in: %1").arg(e.what()));
  }
}

// Cheapest way first: the flag, then an existing sign-in, then the sheet. The result after the
// sheet is how the sheet closed, and false if this object has gone in the meantime.
QCoro::Task<bool> GuestPageMechanics::ensureVerified() {
  if (verified) co_return true;
  tryRestoreSession();
  if (verified) co_return true;
  QPointer<GuestPageMechanics> self(this);
  const Variant variant = deps_.variant;
  // The gate may call this after the page has gone, so it captures a guarded pointer and a copy of
  // the variant instead of `this`.
  std::function<void(QString, std::optional<QString>)> onVerified = [self, variant](QString contact,
                                                                                    std::optional<QString> email) {
    if (!self) return;
    self->verified = true;
    if (variant == Variant::online) {
      // When an e-mail was verified, the contact is not taken as a phone; customerPhone keeps its
      // earlier value.
      if (email) {
        self->customerEmail = *email;
      } else if (!contact.isEmpty()) {
        self->customerPhone = contact;
      }
    } else if (!email && !contact.isEmpty()) {
      self->customerPhone = contact;  // an e-mail leaves the phone to be asked for
    }
    self->view_.redraw();
  };
  QString name = getStoreName();
  const bool closedVerified = co_await view_.openVerificationSheet(std::move(name), std::move(onVerified));
  if (!self) co_return false;
  co_return closedVerified;
}

// Keeps ASCII digits only, then the last four: "+1 555-0123" becomes "15550123" and gives "0123".
// Four digits or fewer come back whole, so "12" gives "12".
QString GuestPageMechanics::phoneLast4(const QString& phone) {
  QString digits;
  for (const QChar c : phone) {
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  return digits.size() > 4 ? digits.right(4) : digits;
}

QString GuestPageMechanics::customerPhoneLast4() const { return phoneLast4(customerPhone); }

QCoro::Task<std::optional<std::string>> GuestPageMechanics::ensureDraftOrderId() {
  if (draftOrderId && !draftOrderId->empty()) {
    std::optional<std::string> known = *draftOrderId;  // a copy: co_return moves
    co_return known;
  }
  // This local shared pointer keeps the creation alive through the wait below. After that wait
  // only the local is read, so no check for a vanished page is needed here.
  std::shared_ptr<GuestDraftCreation> creation = draftOrderCreation;
  if (!creation) {
    // Stored in the member before createDraft is called, because that coroutine starts running at
    // once. A second add arriving while no id is set yet finds this object and waits on it instead
    // of starting another creation.
    creation = draftOrderCreation = std::make_shared<GuestDraftCreation>();
    QCoro::connect(createDraft(creation), this, [] {});
  }
  // createDraft can finish without suspending, for example when the session gives no order. The
  // signal has then already been sent, and waiting for it would never end.
  if (!creation->done()) co_await qCoro(creation.get(), &GuestDraftCreation::settled);
  std::optional<std::string> id = creation->id();
  co_return id;
}

// Takes the session's current order for the variant, publishes its id, then runs the online fee
// step (web page) and the customer data write. Each way out calls finish(), since adds waiting on
// settled() would otherwise hang.
QCoro::Task<> GuestPageMechanics::createDraft(std::shared_ptr<GuestDraftCreation> creation) {
  QPointer<GuestPageMechanics> self(this);
  const Json* order =
      deps_.variant == Variant::scan ? deps_.session->getCurrentOrder(tableId) : deps_.session->getCurrentOnlineOrder();
  const std::string id = order ? order->value("uuid", std::string()) : std::string();
  QString error;
  if (id.empty()) {
    error = QStringLiteral("Failed to create draft order");
  } else {
    draftOrderId = id;
    view_.redraw();
    if (deps_.variant == Variant::online) {
      OnlineOrderSession* session = deps_.session;
      std::function<QCoro::Task<>()> fee = [session]() -> QCoro::Task<> { co_await session->ensureOnlineFee(); };
      error = co_await attemptGuestStep(std::move(fee));
      // The page went away during the fee step. The waiters are released with the id, and the
      // customer data is not written because it lives in this object.
      if (!self) {
        creation->finish(id);
        co_return;
      }
    }
    if (error.isEmpty()) {
      std::function<QCoro::Task<>()> sync = [self, id]() -> QCoro::Task<> {
        co_await self->syncCustomerToDraftOrder(id);
      };
      error = co_await attemptGuestStep(std::move(sync));
    }
  }
  if (!error.isEmpty()) {
    // Forgotten, so the guest's next add tries again instead of failing the same way.
    loge(kGuestPageMechanicsTag, QStringLiteral("Failed to create draft order: %1").arg(error));
    // forgetOrder may have dropped this creation during the waits and a later add may have stored
    // a new one, so the member is reset only if it still holds this one.
    if (self && self->draftOrderCreation == creation) self->draftOrderCreation.reset();
    creation->finish(std::nullopt, error);
    co_return;
  }
  creation->finish(id);
}

// Copies the contact data and table into the edit function, which therefore does not depend on
// this object when the session runs it. The phone is written even when empty; the e-mail and table
// are written only when there is one.
QCoro::Task<> GuestPageMechanics::syncCustomerToDraftOrder(std::string orderId) {
  const QString phone = customerPhone;
  const std::optional<QString> email = deps_.variant == Variant::online ? customerEmail : std::nullopt;
  const std::string table = deps_.variant == Variant::scan ? tableId.value_or("") : std::string();
  BaseOrderSession::EditFn write = [phone, email, table](Json& order) {
    // operator[] adds a missing key as null, so this test covers both a missing and a malformed
    // value; either is replaced by an empty object before anything is written below it.
    if (!order["data"].is_object()) order["data"] = Json::object();
    Json& data = order["data"];
    if (!data["order"].is_object()) data["order"] = Json::object();
    if (!data["customer"].is_object()) data["customer"] = Json::object();
    Json& customer = data["customer"];
    Json& head = data["order"];
    customer["phone"] = phone.toStdString();
    customer["normed_phone"] = phone.toStdString();
    head["cust_phone"] = phone.toStdString();
    if (email) {
      customer["email"] = email->toStdString();
      head["cust_email"] = email->toStdString();
    }
    if (!table.empty()) {
      head["table_id"] = table;
      head["table"] = table;
      order["table_id"] = table;
    }
  };
  co_await deps_.session->editOrder(orderId, std::move(write), -1);
}

// The site_url setting wins over the deployment's base, and one trailing slash is dropped because
// the path starts with its own. For store "s1" the table page's address ends in
// "/scanorder/s1?payment=success".
QString GuestPageMechanics::buildReturnUrl() const {
  QString base = deps_.store ? jsonText(deps_.store->getSetting("site_url", "")) : QString();
  if (!base.isEmpty()) {
    if (base.endsWith(u'/')) base.chop(1);
  } else {
    base = deps_.publicWebBase;
  }
  const QString path = deps_.variant == Variant::scan ? QStringLiteral("/scanorder/") : QStringLiteral("/online/");
  return base + path + deps_.storeId + QStringLiteral("?payment=success");
}

GuestPaymentSettings GuestPageMechanics::getPaymentSettings() const {
  GuestPaymentSettings s;
  const bool online = deps_.variant == Variant::online;
  // These presets stand only when there is no store context; with one, the list is cleared below
  // and filled from the setting.
  if (online) s.tipPresets = {15, 18, 20, 25};
  PublicStoreContext* store = deps_.store;
  if (!store) return s;
  // Compares with the JSON boolean, so a setting stored as the string "true" or the number 1
  // counts as off. The fallback applies when the store has no value.
  const auto flag = [store](const char* key, bool fallback) { return store->getSetting(key, fallback) == Json(true); };
  s.creditPay = flag("credit_pay", true);
  s.cashPay = flag("cash_pay", true);
  s.payBeforeOrder = flag("pay_before_order", false);
  if (online) {
    s.emailReceipt = flag("email_receipt", true);
    s.textReceipt = flag("text_receipt", true);
    s.tipPresets.clear();
    const QString presets = jsonText(store->getSetting("tip_presets", "15,18,20,25"));
    for (const QString& piece : presets.split(u',')) {
      bool ok = false;
      const int value = piece.trimmed().toInt(&ok);
      // Pieces that are not whole numbers are skipped: "10, x,20" gives 10 and 20, and text
      // without a number leaves no presets.
      if (ok) s.tipPresets.push_back(value);
    }
  }
  return s;
}

// Only an explicit boolean false closes ordering. A missing setting, a value of another type or no
// store context leaves it open, the reverse of how the payment flags read odd values.
bool GuestPageMechanics::isOrderingOpen() const {
  if (!deps_.store) return true;
  const char* key = deps_.variant == Variant::scan ? "scan_order_open" : "online_open";
  return deps_.store->getSetting(key, true) != Json(false);
}

void GuestPageMechanics::showClosedSnackBar() {
  view_.showSnack(deps_.variant == Variant::scan ? QStringLiteral("Ordering is currently not available")
                                                 : QStringLiteral("Online ordering is currently not available"),
                  2000);
}

void GuestPageMechanics::toggleCart() {
  const GuestPaymentSettings payment = getPaymentSettings();
  // From 900 wide the cart is a pane that opens and closes in the page. An open pane is also
  // closed here at a narrower width, so a window shrunk to 800 with cartOpen set gets its pane
  // closed first, not a sheet on top.
  if (view_.screenWidth() >= 900 || cartOpen) {
    cartOpen = !cartOpen;
    view_.redraw();
    return;
  }
  view_.openCartSheet(payment);
}

// Both must go together: a finished creation still holds the old id, and ensureDraftOrderId would
// hand it out again if only draftOrderId were reset.
void GuestPageMechanics::forgetOrder() {
  draftOrderId.reset();
  draftOrderCreation.reset();
}

// The table page lets go of its order, so the next add asks for a draft afresh. The web page keeps
// the order and its id and empties the lines, which leaves the customer data in place.
QCoro::Task<> GuestPageMechanics::clearTicket() {
  if (!draftOrderId || draftOrderId->empty()) co_return;
  if (deps_.variant == Variant::scan) {
    deps_.session->clearCurrentOrder();
    forgetOrder();
    view_.redraw();
    co_return;
  }
  const std::string id = *draftOrderId;
  BaseOrderSession::EditFn empty = [](Json& order) { order["data"]["details"] = Json::array(); };
  co_await deps_.session->editOrder(id, std::move(empty), -1);
}

std::string GuestPageMechanics::orderKind(const std::string& orderId) const {
  return deps_.variant == Variant::scan ? deps_.session->kind(orderId) : serviceKind;
}

Json GuestPageMechanics::itemEvent(const std::string& itemId, const std::string& catId) const {
  Json event{{"op", "select_item"}, {"item_id", itemId}, {"cat_id", catId}};
  if (groupId) event["grapu_id"] = *groupId;
  return event;
}

// True when the line just added has has_mods as boolean true and a non-empty mod_groups array. It
// reads the line from the session, so it is meaningful only after the insert has completed.
bool GuestPageMechanics::opensEditor(const std::string& detailId) const {
  if (!draftOrderId) return false;
  const Json& line = deps_.session->getDetail(*draftOrderId, detailId, -1);
  if (!line.is_object() || line.value("has_mods", Json(false)) != Json(true)) return false;
  const auto groups = line.find("mod_groups");
  return groups != line.end() && groups->is_array() && !groups->empty();
}

QCoro::Task<std::optional<std::string>> GuestPageMechanics::selectMenuItem(std::string itemId, std::string catId) {
  // Checked before the draft is requested, so an add without a category does not create an order.
  if (catId.empty()) co_return std::nullopt;
  QPointer<GuestPageMechanics> self(this);
  const std::optional<std::string> orderId = co_await ensureDraftOrderId();
  if (!self || !orderId) co_return std::nullopt;
  Json event = itemEvent(itemId, catId);
  OnlineOrderSession* session = deps_.session;
  const std::string kind = orderKind(*orderId);
  const std::int64_t one = 1;
  // The session receives the address of `event`, which is a local of this coroutine and so stays
  // valid until the wait ends.
  const std::string detailId = co_await session->insertDetailIntoCurrentOrderFromMenu(catId, itemId, one, kind, &event);
  if (!self) co_return std::nullopt;
  if (detailId.empty()) co_return std::nullopt;
  const std::string order = *orderId;
  co_await session->focusItem(detailId, order, -1);
  co_return detailId;
}

// The click comes before any check, so the tap is felt even when the store is closed. Closed
// ordering is reported before verification, sparing the guest a code for an order that cannot
// start.
QCoro::Task<> GuestPageMechanics::addItemToCart(std::string itemId, QString name, std::string catId) {
  if (deps_.haptic) {
    deps_.haptic();
  } else {
    haptic_feedback::selectionClick();
  }
  if (!isOrderingOpen()) {
    showClosedSnackBar();
    co_return;
  }
  QPointer<GuestPageMechanics> self(this);
  if (deps_.variant == Variant::online) {
    const bool ok = co_await ensureVerified();
    if (!self || !ok) co_return;
  }
  const std::optional<std::string> detailId = co_await selectMenuItem(itemId, catId);
  if (!self) co_return;
  // No line, no confirmation: the add did not reach the order.
  if (!detailId || detailId->empty()) co_return;
  // A line with choices opens its editor in place of the "Added" message, which is shown for plain
  // lines.
  if (opensEditor(*detailId)) {
    co_await openItemEditor(*detailId);
    co_return;
  }
  view_.showSnack(QStringLiteral("Added %1").arg(name), 1000);
}

QString GuestPageMechanics::subPriceMessage(const QString& name, const Json& subPrice, bool lan2) {
  const auto present = [&subPrice](const char* key) {
    return subPrice.is_object() && subPrice.contains(key) && !subPrice[key].is_null();
  };
  // The preferred label is lan2 in the second language and size otherwise, with the other key as
  // fallback when the first is missing or null. A first label that is present but blank does not
  // fall back. "Tea" with size "L" and no price gives "Added Tea L".
  const char* first = lan2 ? "lan2" : "size";
  const char* second = lan2 ? "size" : "lan2";
  QString label;
  if (present(first)) {
    label = jsonText(subPrice[first]).trimmed();
  } else if (present(second)) {
    label = jsonText(subPrice[second]).trimmed();
  }
  const std::optional<std::string> price =
      format_price_compact(subPrice.is_object() ? subPrice.value("price", Json()) : Json());
  QStringList parts;
  if (!label.isEmpty()) parts << label;
  if (price && !price->empty()) parts << QString::fromStdString(*price);
  QString text = QStringLiteral("Added %1").arg(name);
  if (!parts.isEmpty()) text += u' ' + parts.join(u' ');
  return text;
}

// Follows addItemToCart's path without the click and without focusing the line, and sets the
// chosen price row on the line after the insert.
QCoro::Task<> GuestPageMechanics::addItemToCartWithSubPrice(std::string itemId, QString name, std::string catId,
                                                            Json subPrice) {
  if (!isOrderingOpen()) {
    showClosedSnackBar();
    co_return;
  }
  QPointer<GuestPageMechanics> self(this);
  if (deps_.variant == Variant::online) {
    const bool ok = co_await ensureVerified();
    if (!self || !ok) co_return;
  }
  if (catId.empty()) co_return;
  const std::optional<std::string> orderId = co_await ensureDraftOrderId();
  if (!self || !orderId) co_return;
  Json event = itemEvent(itemId, catId);
  OnlineOrderSession* session = deps_.session;
  const std::string kind = orderKind(*orderId);
  const std::int64_t one = 1;
  const std::string detailId = co_await session->insertDetailIntoCurrentOrderFromMenu(catId, itemId, one, kind, &event);
  if (!self || detailId.empty()) co_return;
  const std::string order = *orderId;
  // Has to be awaited before the editor check, so that the editor opens on a line that already
  // carries the chosen price row.
  co_await session->setDetailSubPrice(detailId, -1, order, subPrice);
  if (!self) co_return;
  if (opensEditor(detailId)) {
    co_await openItemEditor(detailId);
    co_return;
  }
  view_.showSnack(subPriceMessage(name, subPrice, isLan2()), 1000);
}

QCoro::Task<> GuestPageMechanics::openItemEditor(std::string detailId) {
  if (!draftOrderId || draftOrderId->empty()) co_return;
  // Copied because draftOrderId can be reset while the dialog is open.
  const std::string orderId = *draftOrderId;
  co_await view_.openItemEditor(orderId, detailId);
}

QCoro::Task<> GuestPageMechanics::changeDetailQty(std::string detailId, int delta) {
  if (!draftOrderId || draftOrderId->empty()) co_return;
  const std::string orderId = *draftOrderId;
  OnlineOrderSession* session = deps_.session;
  QPointer<GuestPageMechanics> self(this);
  // The line is focused before its quantity changes. If the page goes away between the two, the
  // change is not made.
  co_await session->focusItem(detailId, orderId, -1);
  if (!self) co_return;
  co_await session->changeDetailQty(orderId, -1, detailId, delta);
}

std::optional<Json> GuestPageMechanics::draftSnapshot() const {
  if (!draftOrderId || draftOrderId->empty()) return std::nullopt;
  return deps_.session->snapshot(*draftOrderId);
}

int GuestPageMechanics::lineCount() const { return lineCountOf(draftSnapshot()); }

double GuestPageMechanics::cartTotal() const { return totalOf(draftSnapshot()); }

// Returns 0 for any missing or misshapen level, so a draft without a details array counts as
// empty. It counts lines, not quantities: one line of three teas is 1.
int GuestPageMechanics::lineCountOf(const std::optional<Json>& order) {
  if (!order) return 0;
  const Json* details = nullptr;
  if (order->contains("data") && (*order)["data"].is_object() && (*order)["data"].contains("details"))
    details = &(*order)["data"]["details"];
  return details && details->is_array() ? static_cast<int>(details->size()) : 0;
}

double GuestPageMechanics::totalOf(const std::optional<Json>& order) {
  if (!order || !order->contains("data") || !(*order)["data"].is_object()) return 0;
  const Json& data = (*order)["data"];
  if (!data.contains("order") || !data["order"].is_object()) return 0;
  const Json& head = data["order"];
  // The first key that is present and not null decides, even when it is zero: balance 0 with
  // grand_total 20 gives 0, while a null balance with grand_total 20 gives 20.
  for (const char* key : {"balance", "grand_total", "sub_total"}) {
    if (head.contains(key) && !head[key].is_null()) return safeFloat(head[key]);
  }
  return 0;
}

// A missing order or a round under way is refused silently; only closed ordering shows a message.
// It does not set `placing`, which is left to the caller.
bool GuestPageMechanics::roundMayStart() {
  if (!draftOrderId || draftOrderId->empty() || placing) return false;
  if (!isOrderingOpen()) {
    showClosedSnackBar();
    return false;
  }
  return true;
}

QString GuestPageMechanics::roundFailure(const QString& error) {
  const std::optional<std::string> refusal = deps_.session->menuRefusal();
  if (!refusal) return error;
  // Refused for what the menu holds: the guest sees why and the menu as it is now.
  if (deps_.store) QCoro::connect(deps_.store->refreshMenu(), this, [] {});
  return QString::fromStdString(*refusal);
}

void GuestPageMechanics::showRoundFailure(const QString& error) {
  view_.showSnack(QStringLiteral("Failed to place order: ") + error, 3000);
}

}  // namespace kestrio
