#pragma once
// Tells the store's managers of a void or refund, by e-mail and by text message, each
// with its own switch in the messaging settings.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include "app/services/notices/notice_sender.h"
#include "kestrio/json.h"

namespace kestrio {

class OperationNotificationService {
 public:
  // settings: the operation's messaging settings (enabled, email, sms_enabled, phone);
  // data: daily_seq, grand_total, reason, order_id. Never raises.
  static QCoro::Task<> notify(QString operation, Json settings, Json data, QString cashier, NoticeStore store,
                              QDateTime now = QDateTime::currentDateTime());

  static QString smsBody(const QString& operation, const Json& data, const QString& cashier, const QDateTime& now,
                         const QString& storeName);
  // Month/day hour:minute, only the minute padded: 3/7 9:05.
  static QString timeText(const QDateTime& now);
};

}  // namespace kestrio
