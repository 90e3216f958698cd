/*
 * Builds and sends the manager notices for one operation. notify tries the e-mail first and then
 * the text message, each behind its own switch and address and each with its own catch, so one
 * failing does not stop the other. Failures end in the log and not with the caller. smsBody and
 * timeText make the wording, and the e-mail uses the same time format as the text message.
 */
#include "app/services/notices/operation_notification_service.h"

#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kOperationNotificationServiceTag = QStringLiteral("OperationNotification");

// Accepts a value as text or as a number: "57" and 57 both give 57, the latter through dump(). A
// missing key, a null or a map that is no object gives an empty text, which callers treat as "not
// there".
QString textAt(const Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key)) return {};
  const Json& v = map[key];
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

// Compares with the JSON boolean, so the text "true" or the number 1 counts as off.
bool switchOn(const Json& map, const char* key) { return map.is_object() && map.value(key, Json(false)) == true; }

}  // namespace

QString OperationNotificationService::timeText(const QDateTime& now) {
  return QStringLiteral("%1/%2 %3:%4")
      .arg(now.date().month())
      .arg(now.date().day())
      .arg(now.time().hour())
      .arg(now.time().minute(), 2, 10, QLatin1Char('0'));
}

// Parts without a value are skipped along with their sign or word: void with number 57, amount
// 23.40 and no cashier gives "VOID #57 $23.40 3/7 18:04 — Main Street".
QString OperationNotificationService::smsBody(const QString& operation, const Json& data, const QString& cashier,
                                              const QDateTime& now, const QString& storeName) {
  QString body = operation.toUpper();
  const QString seq = textAt(data, "daily_seq");
  const QString amount = textAt(data, "grand_total");
  if (!seq.isEmpty()) body += " #" + seq;
  if (!amount.isEmpty()) body += " $" + amount;
  if (!cashier.isEmpty()) body += " by " + cashier;
  return body + " " + timeText(now) + " — " + storeName;
}

// The arguments are taken by value because the task is suspended during the calls and may outlast
// the caller's own variables.
QCoro::Task<> OperationNotificationService::notify(QString operation, Json settings, Json data, QString cashier,
                                                   NoticeStore store, QDateTime now) {
  // Catches what the two inner handlers do not cover, such as an error while a body is being
  // built.
  try {
    const QString email = textAt(settings, "email");
    const QString phone = textAt(settings, "phone");
    if (switchOn(settings, "enabled") && !email.isEmpty()) {
      Json orderData = Json::object();
      orderData["daily_seq"] = textAt(data, "daily_seq").toStdString();
      orderData["grand_total"] = textAt(data, "grand_total").toStdString();
      orderData["reason"] = textAt(data, "reason").toStdString();
      orderData["store_name"] = store.storeName.toStdString();
      if (!cashier.isEmpty()) orderData["cashier"] = cashier.toStdString();
      orderData["timestamp"] = timeText(now).toStdString();
      Json request = Json::object();
      request["type"] = "order_operation";
      request["store_id"] = store.storeId.toStdString();
      request["to"] = email.toStdString();
      // Passed on with its JSON type unchanged, unlike the fields read through textAt; null when
      // the data has none.
      request["order_id"] = data.is_object() && data.contains("order_id") ? data["order_id"] : Json();
      request["operation"] = operation.toUpper().toStdString();
      request["order_data"] = std::move(orderData);
      // Caught here so that the text message below still gets its turn.
      try {
        co_await store.call(QStringLiteral("send-email"), std::move(request));
        logi(kOperationNotificationServiceTag, QStringLiteral("Operation email sent: %1 -> %2").arg(operation, email));
      } catch (const std::exception& e) {
        loge(kOperationNotificationServiceTag, QStringLiteral("Operation email failed: %1 -> %2").arg(operation, email), QString::fromUtf8(e.what()));
      }
    }
    if (switchOn(settings, "sms_enabled") && !phone.isEmpty()) {
      // send-sms gets its recipients as a list, even for one number; send-email above gets a plain
      // text.
      Json to = Json::array();
      to.push_back(phone.toStdString());
      Json request = Json::object();
      request["store_id"] = store.storeId.toStdString();
      request["to"] = std::move(to);
      request["body"] = smsBody(operation, data, cashier, now, store.storeName).toStdString();
      request["type"] = "receipt";
      try {
        co_await store.call(QStringLiteral("send-sms"), std::move(request));
        logi(kOperationNotificationServiceTag, QStringLiteral("Operation SMS sent: %1 -> %2").arg(operation, phone));
      } catch (const std::exception& e) {
        loge(kOperationNotificationServiceTag, QStringLiteral("Operation SMS failed: %1 -> %2").arg(operation, phone), QString::fromUtf8(e.what()));
      }
    }
  } catch (const std::exception& e) {
    loge(kOperationNotificationServiceTag, QStringLiteral("OperationNotificationService.notify failed"), QString::fromUtf8(e.what()));
  }
}

}  // namespace kestrio
