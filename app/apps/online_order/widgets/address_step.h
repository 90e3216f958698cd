#pragma once
// The checkout's delivery address: five fields, place suggestions while the street is
// typed, a chosen place filling the fields, and the driving distance from the store
// against its delivery radius. Every lookup goes through "google-places-proxy"; every
// failure is silent, and a reply that comes after the step has gone is dropped.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/online_order/widgets/checkout_rules.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace kestrio {

class GuestPaymentBackend;
class Timer;
class TimerFactory;

class OnlineOrderAddressStep : public QWidget {
  Q_OBJECT
 public:
  struct Inputs {
    QString initialAddr1, initialAddr2, initialCity, initialState, initialZip;
    std::function<void(QString addr1, QString addr2, QString city, QString state, QString zip)> onAddressChanged;
    std::function<void(double miles)> onDistanceCalculated;
    QString storeAddr1, storeCity, storeState, storeZip;
    std::optional<QString> storeLat, storeLng;
    std::optional<double> storeRadiusMiles;
    // Named in every lookup: a guest may use the lookups of a store that takes guest orders.
    QString storeId;
  };
  struct Deps {
    GuestPaymentBackend* backend = nullptr;  // the guest backend client's function calls
    TimerFactory* timers = nullptr;          // none: Qt timers
  };
  static constexpr int kDebounceMs = 500;
  static constexpr int kSuggestionListMax = 200;

  OnlineOrderAddressStep(Inputs inputs, Deps deps, QWidget* parent = nullptr);
  ~OnlineOrderAddressStep() override;

  QLineEdit* streetField() const { return addr1_; }
  QLineEdit* aptField() const { return addr2_; }
  QLineEdit* cityField() const { return city_; }
  QLineEdit* stateField() const { return state_; }
  QLineEdit* zipField() const { return zip_; }
  QListWidget* suggestionList() const { return list_; }
  QLabel* storeLine() const { return storeLine_; }
  QLabel* distanceLine() const { return distance_; }
  QLabel* exceedsLine() const { return exceedsLabel_; }

  const std::vector<online_checkout::Suggestion>& suggestions() const { return suggestions_; }
  bool searching() const { return searching_; }
  bool calculating() const { return calculating_; }
  const std::optional<QString>& distanceText() const { return distanceText_; }
  bool exceeds() const { return exceeds_; }
  const std::optional<QString>& locationBias() const { return location_; }

  void _onAddr1Changed();
  QCoro::Task<> _searchAddresses(QString query);
  QCoro::Task<> _onPlaceSelected(online_checkout::Suggestion suggestion);
  QCoro::Task<> _calculateDistance();

 private:
  // The function's reply data; none on any failure.
  QCoro::Task<std::optional<Json>> places(Json body);
  void _notify();
  void showSuggestions();
  void showDistance();

  Inputs in_;
  Deps deps_;
  std::unique_ptr<Timer> debounce_;
  std::optional<QString> location_;
  std::vector<online_checkout::Suggestion> suggestions_;
  bool searching_ = false;
  bool calculating_ = false;
  std::optional<QString> distanceText_;
  bool exceeds_ = false;

  QLabel* storeLine_ = nullptr;
  QLineEdit* addr1_;
  QLabel* spinner_;
  QListWidget* list_;
  QLineEdit* addr2_;
  QLineEdit* city_;
  QLineEdit* state_;
  QLineEdit* zip_;
  QWidget* distanceRow_;
  QLabel* distanceIcon_;
  QLabel* distance_;
  QLabel* exceedsLabel_;
};

}  // namespace kestrio
