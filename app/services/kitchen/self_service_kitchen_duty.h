#pragma once
// The kitchen send of a paid self-service order, as a duty of the open store rather than
// of the guest's screen: the kiosk hands the order over once its payment is on it, the
// payment recorder when a kept payment reaches its order, and the store at open for any
// paid one the kitchen has not got (a station stopped between the charge and the send).
// A send that fails is tried again until it goes out; the order's sent mark keeps it from
// going twice. When the backend does not answer for the daily number the ticket goes out
// under the station's local number, and the order is numbered once the backend answers.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <set>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

class KitchenWork;
class OrderSession;
class StoreTaskOwner;

class SelfServiceKitchenDuty : public QObject {
  Q_OBJECT
 public:
  // Numbers the order and sends its unsent lines without the staff steps (PIN pad, send
  // confirmation), which nobody at a kiosk could answer; true once it is marked sent.
  using Send = std::function<QCoro::Task<bool>(Json ticket, std::string orderId, OrderSession& orders)>;
  struct Deps {
    OrderSession& orders;
    StoreTaskOwner& tasks;
    Send send;
    // This station's id: the sweep takes only the orders made here, so two stations
    // never both send one order. None: every order.
    std::function<std::string()> station;
    std::chrono::milliseconds retryEvery{std::chrono::seconds(30)};
  };

  explicit SelfServiceKitchenDuty(Deps deps);

  // The store's send of a paid kiosk order: the tickets print before the lines are
  // marked sent, a line a refusing kitchen did not take stays pending (and the send
  // answers false, so the order waits for the next try, which prints only what is still
  // owed), packing follows, and with the backend away the ticket goes out under the
  // station's own number.
  static Send storeSend(KitchenWork& work);

  // A kiosk order whose payments cover it (its unsent lines are the session's to tell).
  static bool isDue(const Json& order);

  // Sends the order when it is due; true when nothing is left to send. A failed send is
  // kept and tried again.
  QCoro::Task<bool> send(std::string orderId);
  // The same as a task of the store, not waited for.
  void sendInBackground(std::string orderId);
  // Every due order of this station the session holds, and the failed ones.
  void sweep();
  // The orders whose send failed and waits for the next try.
  const std::set<std::string>& waiting() const { return waiting_; }
  // Sent under a local number, the order gets its daily number; true once it has one (or
  // needs none). Not printed again: it is sent already.
  QCoro::Task<bool> number(std::string orderId);
  // The orders sent under a local number that wait for their daily number.
  const std::set<std::string>& unnumbered() const { return unnumbered_; }

 signals:
  void waitingChanged();

 private:
  void setWaiting(const std::string& orderId, bool waiting);
  void setUnnumbered(const std::string& orderId, bool unnumbered);
  void numberInBackground(std::string orderId);
  void retryWhileOwed();

  OrderSession& orders_;
  StoreTaskOwner& tasks_;
  Send send_;
  std::function<std::string()> station_;
  QTimer retry_;
  std::set<std::string> inFlight_;
  std::set<std::string> waiting_;
  std::set<std::string> numbering_;
  std::set<std::string> unnumbered_;
};

}  // namespace kestrio
