#pragma once
// A guest's approved card charge that met a closed check: the backend tells the station
// that takes guest orders once per payment, as a "guest_charge_notice" message, so staff
// can refund the card at the counter.
#include <QString>
#include <functional>
#include <set>

#include "app/services/messages/msg_session.h"

namespace kestrio {

struct GuestChargeNotice {
  QString paymentId;
  QString orderUuid;
  QString amount;  // record form: "12.50"
  QString reason;  // "the order is closed"
};

// What staff read: the amount, the order (its label, e.g. "#12", or else its id) and
// that the card must be refunded at the counter.
QString guestChargeNoticeText(const GuestChargeNotice& notice, const QString& orderLabel);

class GuestChargeNotices {
 public:
  static inline const QString kType = QStringLiteral("guest_charge_notice");
  using Show = std::function<void(const GuestChargeNotice&)>;

  // Registers on the session until destroyed; the session must outlive this.
  GuestChargeNotices(MsgSession& messages, Show show);
  ~GuestChargeNotices();
  GuestChargeNotices(const GuestChargeNotices&) = delete;
  GuestChargeNotices& operator=(const GuestChargeNotices&) = delete;

  void _onMsg(const MsgEvent& msg);

 private:
  MsgSession& messages_;
  Show show_;
  MsgSession::HandlerId handler_ = 0;
  // A redelivered message (a replay after a reconnect) is not shown again.
  std::set<QString> shown_;
};

}  // namespace kestrio
