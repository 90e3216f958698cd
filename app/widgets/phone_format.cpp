/*
 * Builds the order route for a caller's number, percent-encoding the JSON so that quotes, braces
 * and a leading "+" survive in the query.
 */
#include "app/widgets/phone_format.h"

#include <QUrl>

#include "kestrio/json.h"

namespace kestrio {

QString deliveryOrderRoute(const QString& storeId, const QString& phoneNumber) {
  Json payload = Json::object();
  payload["phone"] = phoneNumber.toStdString();
  const QString text = QString::fromStdString(payload.dump());
  return QStringLiteral("/s/%1/orders/new?kind=delivery&payload=%2")
      .arg(storeId, QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

}  // namespace kestrio
