#include "app/widgets/phone_format.h"

#include <QUrl>

#include "kestrio/json.h"

namespace kestrio {

QString formatPhoneNumber(const QString& number) {
  QString digits;
  for (QChar c : number)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
  if (digits.size() == 11 && digits.startsWith(QLatin1Char('1')))
    digits = digits.mid(1);
  else if (digits.size() != 10)
    return number;
  return QStringLiteral("(%1) %2-%3").arg(digits.left(3), digits.mid(3, 3), digits.mid(6));
}

QString deliveryOrderRoute(const QString& storeId, const QString& phoneNumber) {
  Json payload = Json::object();
  payload["phone"] = phoneNumber.toStdString();
  const QString text = QString::fromStdString(payload.dump());
  return QStringLiteral("/s/%1/orders/new?kind=delivery&payload=%2")
      .arg(storeId, QString::fromLatin1(QUrl::toPercentEncoding(text)));
}

}  // namespace kestrio
