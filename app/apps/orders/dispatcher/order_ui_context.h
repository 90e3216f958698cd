#pragma once
// What an order action knows of the screen that raised it and of the ticket it acts on.
#include <QPointer>
#include <QWidget>
#include <string>

namespace kestrio {

class OneTimeCodeClient;
class OrderSession;
struct OrderUiServices;
class SnackSink;
class StoreContext;
class TimecardSession;

// The sending screen: dialogs open over its page and messages show while it is there.
// The store's objects outlive the screens of the store.
struct OrderScreen {
  QPointer<QWidget> page;  // null once the screen has gone
  StoreContext* store = nullptr;
  OrderSession* orders = nullptr;
  SnackSink* snacks = nullptr;
  OneTimeCodeClient* otp = nullptr;  // the PIN pad's one-time-code fallback; none: not offered
  const TimecardSession* timecards = nullptr;  // who is clocked in; none: the store keeps no time cards
  const OrderUiServices* services = nullptr;  // printing and the kitchen; none: neither
};

// One per event, built by the sender and never changed afterwards.
struct OrderUiContext {
  OrderScreen context;
  std::string orderId;
  int subIdx = -1;  // -1 the whole order, 0 and up a split ticket
  std::string kind;

  // The same screen, order and kind on another ticket.
  OrderUiContext onTicket(int idx) const {
    OrderUiContext copy = *this;
    copy.subIdx = idx;
    return copy;
  }
};

}  // namespace kestrio
