/*
 * Tells a guest by e-mail or text message that their order reached a new state, at most once per
 * state recorded on the order. send first checks source, earlier marks, template and contact, then
 * copies what the bodies need, marks the state in notified_states and makes one backend call. If
 * the call throws, unmark takes the mark back. The state table supplies both the template to check
 * and the words of the text message.
 */
#include "app/services/notices/order_state_notification_service.h"
#include "app/utils/json_text.h"

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("OrderStateNotification");



// The order of the list is the priority: the first value with a non-empty text wins, so an empty
// field falls through to the next.
QString firstText(std::initializer_list<const Json*> values) {
  for (const Json* v : values) {
    const QString t = jsonText(*v);
    if (!t.isEmpty()) return t;
  }
  return {};
}

// Skips only nulls: an empty text or a zero counts as present. The result refers to the caller's
// value, or to a static null that stays valid after the return.
const Json& firstPresent(std::initializer_list<const Json*> values) {
  for (const Json* v : values)
    if (!v->is_null()) return *v;
  static const Json kNull;
  return kNull;
}

// The order's ticket number; an order not numbered yet carries -1 (or 0), which is no
// number to tell a guest.
Json ticketNumber(const Json& order) {
  // A number in facts wins over the one on the order itself.
  const Json& seq = firstPresent({&jsonField(jsonField(order, "facts"), "daily_seq"), &jsonField(order, "daily_seq")});
  bool ok = false;
  // Numbers stored as text are parsed too, so "-1" is dropped like -1. A text that is no number
  // leaves ok false and is returned as it stands.
  const double n = seq.is_number() ? seq.get<double>() : jsonText(seq).trimmed().toDouble(&ok);
  if ((seq.is_number() || ok) && n <= 0) return Json();
  return seq;
}

// Ties a state to its template's key in the messaging templates and to its wording for text
// messages.
struct StateInfo {
  const char* state;
  const char* templateId;
  const char* wording;
};
constexpr StateInfo kStates[] = {
    {"CONFIRMED", "order_confirmed", "your order has been received!"},
    {"PREPARING", "order_preparing", "your order is now being prepared."},
    {"READY", "order_ready", "your order is ready for pickup!"},
    {"COMPLETED", "order_completed", "your order is complete. Thank you!"},
};

// The match is case-sensitive, so callers pass the state in upper case. Null means a state without
// a notice.
const StateInfo* infoOf(const QString& state) {
  for (const StateInfo& s : kStates)
    if (state == QLatin1String(s.state)) return &s;
  return nullptr;
}

}  // namespace

// For Ann, number 57, READY and the store Main Street this gives "Hi Ann, Order #57 — your order
// is ready for pickup! — Main Street". Each part brings its own separator, so a missing one leaves
// no gap.
QString OrderStateNotificationService::smsBody(const Json& order, const QString& state, const QString& storeName) {
  const Json& facts = jsonField(order, "facts");
  const Json& data = jsonField(order, "data");
  const QString name = firstText({&jsonField(facts, "customer_name"), &jsonField(jsonField(data, "order"), "customer_name")});
  const Json seq = ticketNumber(order);
  QString body;
  if (!name.isEmpty()) body += "Hi " + name + ", ";
  if (!seq.is_null()) body += "Order #" + jsonText(seq) + " — ";
  if (const StateInfo* info = infoOf(state)) body += QString::fromUtf8(info->wording);
  if (!storeName.isEmpty()) body += " — " + storeName;
  return body;
}

// Removes each entry equal to the state and keeps the others in order. An order without such a
// list is left as it is.
void OrderStateNotificationService::unmark(Json& order, const QString& state) {
  if (!order.is_object() || !order.contains("notified_states") || !order["notified_states"].is_array()) return;
  Json kept = Json::array();
  for (const Json& s : order["notified_states"])
    if (jsonText(s) != state) kept.push_back(s);
  order["notified_states"] = std::move(kept);
}

// The order is taken by reference because the marks are written into it, so it must stay alive and
// in place until the task has finished. The result is true only when the backend call went
// through.
QCoro::Task<bool> OrderStateNotificationService::send(Json templates, Json& order, QString givenState,
                                                      NoticeStore store) {
  // Marks and the table are in upper case, so "ready" and "READY" count as the same state.
  const QString state = givenState.toUpper();
  const QString source = jsonText(jsonField(order, "source")).toLower();
  // Orders from other sources, scan orders among them, get no notice and no mark.
  if (source != "zelmora" && source != "onlineorder") co_return false;
  const Json& notified = jsonField(order, "notified_states");
  if (notified.is_array())
    for (const Json& s : notified)
      if (jsonText(s) == state) co_return false;
  const StateInfo* info = infoOf(state);
  // is_active must be the JSON boolean true; a missing template or the text "true" stops the
  // notice here.
  if (!info || jsonField(jsonField(templates, info->templateId), "is_active") != true) co_return false;
  const Json& facts = jsonField(order, "facts");
  const Json& data = jsonField(order, "data");
  const QString email = firstText({&jsonField(facts, "customer_email"), &jsonField(jsonField(data, "customer"), "email"),
                                   &jsonField(jsonField(data, "order"), "cust_email")});
  const QString phone = firstText({&jsonField(facts, "customer_phone"), &jsonField(jsonField(data, "customer"), "phone"),
                                   &jsonField(jsonField(data, "order"), "cust_phone")});
  // A web guest's contact is the one their sign-in proved, which only the backend knows:
  // the notice goes without a recipient and the backend picks it, never a contact the
  // guest's device wrote into the order.
  const bool proven = source == "onlineorder";
  // Without a contact the order stays unmarked, so a later call can still send once one has been
  // added.
  if (!proven && email.isEmpty() && phone.isEmpty()) co_return false;

  // Everything the sends need is copied first: marking the map moves its members.
  const QString orderId = firstText({&jsonField(order, "uuid"), &jsonField(order, "id")});
  Json orderData = Json::object();
  orderData["customer_name"] = firstText({&jsonField(facts, "customer_name"), &jsonField(jsonField(data, "order"), "customer_name")}).toStdString();
  orderData["daily_seq"] = ticketNumber(order);
  orderData["kind"] = firstText({&jsonField(facts, "kind"), &jsonField(order, "kind")}).toStdString();
  orderData["store_name"] = store.storeName.toStdString();
  // Built for the e-mail paths too, because it has to be read from the order before the mark is
  // written.
  const QString body = smsBody(order, state, store.storeName);
  // Marked before anything is sent: a second notice started on this map stops above.
  Json marks = Json::array();
  // notified refers into the order, so its entries are copied before the list is replaced. A value
  // that is no list is dropped and a new list started.
  if (notified.is_array()) marks = notified;
  marks.push_back(state.toStdString());
  order["notified_states"] = std::move(marks);
  Json* target = &order;
  try {
    // Thrown inside the try so that a missing call function takes the same path as a failed one:
    // logged, unmarked, false.
    if (!store.call) throw std::runtime_error("no backend client");
    Json request = Json::object();
    // This request has no "to"; the order id is what it gives the backend to find the guest by.
    if (proven) {
      request["type"] = "order_state";
      request["store_id"] = store.storeId.toStdString();
      request["order_id"] = orderId.toStdString();
      request["order_status"] = state.toStdString();
      request["order_data"] = std::move(orderData);
      co_await store.call(QStringLiteral("send-email"), std::move(request));
      logi(kTag, QStringLiteral("OrderStateNotification: %1 notice sent to the guest's proven contact").arg(state));
    } else if (!email.isEmpty()) {
      request["type"] = "order_state";
      request["store_id"] = store.storeId.toStdString();
      request["to"] = email.toStdString();
      request["order_id"] = orderId.toStdString();
      request["order_status"] = state.toStdString();
      request["order_data"] = std::move(orderData);
      co_await store.call(QStringLiteral("send-email"), std::move(request));
      logi(kTag, QStringLiteral("OrderStateNotification: %1 email sent -> %2").arg(state, email));
    } else {
      // Reached only with a phone number and no e-mail, since the check above has ruled out having
      // neither.
      request["store_id"] = store.storeId.toStdString();
      Json to = Json::array();
      to.push_back(phone.toStdString());
      request["to"] = std::move(to);
      request["body"] = body.toStdString();
      request["type"] = "receipt";
      request["order_id"] = orderId.toStdString();
      co_await store.call(QStringLiteral("send-sms"), std::move(request));
      logi(kTag, QStringLiteral("OrderStateNotification: %1 SMS sent -> %2").arg(state, phone));
    }
    co_return true;
  } catch (const std::exception& e) {
    // Logs the state as the caller wrote it, while the mark is removed in its upper-case form.
    loge(kTag, QStringLiteral("OrderStateNotification: %1 failed").arg(givenState), QString::fromUtf8(e.what()));
  }
  // A notice that did not go out is not recorded, so the next one of this state is sent.
  unmark(*target, state);
  co_return false;
}

}  // namespace kestrio
