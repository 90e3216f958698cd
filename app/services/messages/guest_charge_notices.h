#pragma once
// A guest's approved card charge that met a closed check: the backend tells the station
// that takes guest orders once per payment, as a "guest_charge_notice" message, so staff
// can refund the card at the counter. The backend keeps the notice until staff close it,
// so the station reads the open ones when it opens (told while it was closed).
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/services/messages/msg_session.h"

namespace kestrio {

namespace supabase {
class SupabaseClient;
}

struct GuestChargeNotice {
  QString paymentId;
  QString orderUuid;
  QString amount;  // record form: "12.50"
  QString reason;  // "the order is closed"
};

// What staff read: the amount, the order (its label, e.g. "#12", or else its id) and
// that the card must be refunded at the counter.
QString guestChargeNoticeText(const GuestChargeNotice& notice, const QString& orderLabel);

// The notices the backend keeps for a store.
class GuestChargeNoticeStore {
 public:
  virtual ~GuestChargeNoticeStore() = default;
  // The store's notices nobody has closed, oldest first; none when the read failed.
  virtual QCoro::Task<std::optional<std::vector<GuestChargeNotice>>> openNotices(QString storeId) = 0;
  // Closed for every station of the store; false when the backend did not take it.
  virtual QCoro::Task<bool> close(QString paymentId) = 0;
};

std::unique_ptr<GuestChargeNoticeStore> makeSupabaseGuestChargeNoticeStore(supabase::SupabaseClient& client);

class GuestChargeNotices {
 public:
  static inline const QString kType = QStringLiteral("guest_charge_notice");
  // `closed` is called when staff have closed what shows the notice.
  using Show = std::function<void(const GuestChargeNotice&, std::function<void()> closed)>;
  // Runs work that outlives the call (the store's tasks).
  using Run = std::function<void(QString name, QCoro::Task<> task)>;

  // Registers on the session until destroyed; the session must outlive this. Without a
  // store, notices are shown from messages only and closing them is not kept.
  GuestChargeNotices(MsgSession& messages, Show show, std::shared_ptr<GuestChargeNoticeStore> store = {},
                     Run run = {});
  ~GuestChargeNotices();
  GuestChargeNotices(const GuestChargeNotices&) = delete;
  GuestChargeNotices& operator=(const GuestChargeNotices&) = delete;

  // Shows the open notices of the store that this station has not shown yet.
  QCoro::Task<> catchUp(QString storeId);
  // Catches up once, through `run`, as soon as `due()` holds: now or at a later recheck()
  // (the settings naming the station that takes guest orders may arrive after the open).
  void catchUpWhen(std::function<bool()> due, QString storeId);
  void recheck();
  // Cut when this goes: what calls recheck().
  void keepWatch(QMetaObject::Connection watch) { watch_ = watch; }

  void _onMsg(const MsgEvent& msg);

 private:
  struct State {
    Show show;
    std::shared_ptr<GuestChargeNoticeStore> store;
    Run run;
    // A redelivered message (a replay after a reconnect) or a notice both read and told
    // is not shown again.
    std::set<QString> shown;
  };
  static void showOnce(const std::shared_ptr<State>& state, const GuestChargeNotice& notice);

  MsgSession& messages_;
  std::shared_ptr<State> state_;
  MsgSession::HandlerId handler_ = 0;
  std::function<bool()> due_;
  QString catchUpStore_;
  bool caughtUp_ = false;
  QMetaObject::Connection watch_;
};

}  // namespace kestrio
