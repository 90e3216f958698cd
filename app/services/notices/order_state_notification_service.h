#pragma once
// Tells the guest of an online or Zelmora order how it is progressing, once per state.
// A Zelmora guest hears by e-mail when the order has an address and otherwise by text
// message; a web guest only at the contact their sign-in proved, which the backend picks.
#include <QCoro/QCoroTask>
#include <QString>

#include "app/services/notices/notice_sender.h"
#include "kestrio/json.h"

namespace kestrio {

class OrderStateNotificationService {
 public:
  // templates: the messaging settings' `data.templates` map. The state is recorded in
  // the order's `notified_states` before control first returns, so two notices on one
  // map cannot both go out; when the send fails the mark is taken off that map again,
  // so the next notice of the state is sent. The map must outlive the task.
  // True when a message went out.
  static QCoro::Task<bool> send(Json templates, Json& order, QString state, NoticeStore store);

  static QString smsBody(const Json& order, const QString& state, const QString& storeName);
  static void unmark(Json& order, const QString& state);
};

}  // namespace kestrio
