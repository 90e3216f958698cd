#pragma once
// What staff must see that happened where none of them stands: a sold gift card the
// backend refused to load, a kiosk or table tablet whose card sale's result is unknown
// or paid only part. Sent as a "staff_notice" message to the station that takes guest
// orders in (staff watch it), whose header carries the words shown and the facts.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <set>

#include "app/services/messages/msg_session.h"

namespace kestrio {

class StaffNotices {
 public:
  static inline const QString kType = QStringLiteral("staff_notice");
  using Show = std::function<void(const QString& text, const Json& header)>;

  // Registers on the session until destroyed; the session must outlive this.
  StaffNotices(MsgSession& messages, Show show);
  ~StaffNotices();
  StaffNotices(const StaffNotices&) = delete;
  StaffNotices& operator=(const StaffNotices&) = delete;

  // `header` holds "text" (what staff read) and the facts it names. Nothing is sent
  // without a station to send to; failures are logged.
  static QCoro::Task<> send(MsgSession& messages, QString toStation, Json header);

  void _onMsg(const MsgEvent& msg);

 private:
  MsgSession& messages_;
  Show show_;
  MsgSession::HandlerId handler_ = 0;
  std::set<QString> shown_;  // a redelivered message is not shown again
};

}  // namespace kestrio
