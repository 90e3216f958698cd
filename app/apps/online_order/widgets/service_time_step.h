#pragma once
// The checkout's second step: as soon as possible or one of today's time slots from the
// store hours, or the notice that the store takes no orders now with the week's hours.
// After every draw it tells whether it can offer a time. Slots are of the store's day, from
// now plus the lead time.
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

#include "kestrio/json.h"

class QPushButton;
class QVBoxLayout;

namespace kestrio {

class Clock;

class OnlineOrderServiceTimeStep : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    bool isAsap = true;
    std::optional<QDateTime> serviceTime;
    std::function<void(bool isAsap, std::optional<QDateTime> time)> onChanged;
    int slotIntervalMinutes = 15;
    std::optional<Json> storeHours;
    std::function<void(bool)> onValidityChanged;
    Clock* clock = nullptr;  // none: the system clock
    // The backend takes no slot before now plus the lead time, on the store's clock.
    int leadTimeMinutes = 0;
    QString storeTimeZone;  // the published "store_timezone"; empty: the device's own
  };
  explicit OnlineOrderServiceTimeStep(Inputs inputs, QWidget* parent = nullptr);

  const std::optional<QString>& selectedSlot() const { return selectedSlot_; }
  // What the last draw offered.
  const QStringList& timeSlots() const { return slots_; }
  bool open() const { return open_; }
  bool valid() const { return open_ && !slots_.isEmpty(); }
  // "ASAP" first, then one per slot; empty while the notice shows.
  const std::vector<QPushButton*>& chips() const { return chips_; }
  QWidget* notice() const { return notice_; }
  QWidget* hoursBox() const { return hoursBox_; }

  void _selectAsap();
  void _selectSlot(const QString& slot);

 private:
  void render();
  QWidget* _buildStoreHoursInfo(const QDate& today);
  // The store's wall clock.
  QDateTime now() const;

  Inputs in_;
  std::optional<QString> selectedSlot_;
  QStringList slots_;
  bool open_ = true;
  QWidget* body_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  std::vector<QPushButton*> chips_;
  QWidget* notice_ = nullptr;
  QWidget* hoursBox_ = nullptr;
};

}  // namespace kestrio
