#pragma once
// The store-wide hold of an order during a card sale, as the sale and the recorder use it.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

namespace kestrio {

// A hold of an order across the store's devices while one of them runs a card sale of
// it, until the backend knows the sale; the backend keeps it, and it ends by itself after
// its time. It belongs to a device (the id the installation made once), so two machines
// under one station name are two holders; the station name only tells the refused one.
class CardSaleLease {
 public:
  struct Holder {
    std::string device;
    std::string station;
  };
  struct Taken {
    bool taken = false;
    std::string heldBy;  // the station running the other sale, when refused
  };
  // The order's hold as a tender reads it.
  struct State {
    bool held = false;
    std::string heldBy;  // station
    std::string device;
    bool unsettled = false;
    bool running = false;  // its device still renews it: the sale is at the terminal
  };
  virtual ~CardSaleLease() = default;
  // Takes or renews the device's hold. `unsettled`: a sale whose answer was lost, held
  // until staff settle it (or half a day). None: the backend could not be asked.
  virtual QCoro::Task<std::optional<Taken>> take(std::string orderId, Holder holder, int seconds,
                                                 bool unsettled = false) = 0;
  // The changes below answer true once the backend has them; false when it could not be
  // asked (the device keeps the change and sends it again).
  // The device's own hold goes (never an unsettled one).
  virtual QCoro::Task<bool> release(std::string orderId, Holder holder) = 0;
  // Staff settled the order's unknown sale: its hold goes, whichever device keeps it,
  // once the sale no longer runs (false while it does).
  virtual QCoro::Task<bool> settle(std::string orderId, Holder holder) = 0;
  // The device's sale answered: its own hold (unsettled since the intent) ends, or with
  // `seconds` stays a running hold that long (an approval not on the backend yet).
  // `unknown`: no answer came; the hold stays unsettled, no longer running.
  virtual QCoro::Task<bool> answered(std::string orderId, Holder holder, int seconds, bool unknown = false) = 0;
  // The order's hold now. None: the backend could not be asked.
  virtual QCoro::Task<std::optional<State>> state(std::string orderId) = 0;
};

}  // namespace kestrio
