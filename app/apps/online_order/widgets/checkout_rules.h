#pragma once
// The online checkout's rules: the steps by service kind and when each may go on, the
// store hours and today's time slots, and the readings of the place-lookup replies.
// Pure: the current time and the settings come in as values.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::online_checkout {

// ---- steps ----

enum class StepKind { serviceType, serviceTime, address, payment };

// serviceType, serviceTime, address only for exactly "delivery", payment.
std::vector<StepKind> stepsFor(const QString& serviceKind);
QString stepLabel(StepKind kind);
// "_CheckoutStepKind.<value>"
QString stepKindText(StepKind kind);
// The step at 1-based `step`, clamped into the list.
StepKind stepAt(const std::vector<StepKind>& steps, int step);

struct ContinueState {
  bool timeValid = true;
  bool isAsap = true;
  bool hasServiceTime = false;
  bool outOfRange = false;
  QString addr1, city, state, zip;  // the second line is optional
};
bool canContinue(StepKind kind, const ContinueState& state);

// A radius is set and the miles exceed it (equal is in range).
bool exceedsRadius(std::optional<double> radiusMiles, double miles);
// "store_radius" as a decimal number: a number, or a text holding one; else none.
std::optional<double> readRadius(const Json& setting);

// ---- service time ----

// Minutes between slots; a non-positive interval would never advance, so it counts as 15.
int slotInterval(int minutes);
// "monday" .. "sunday"
QString weekdayKey(const QDate& date);

// Today's entry of the hours when it is a map; none without hours or without such an entry.
std::optional<Json> todayHours(const std::optional<Json>& storeHours, const QDate& today);
// A day that is a map, `enabled` exactly true, and whose `slots` (missing: none) is a list
// of maps. Anything else is closed.
bool dayOpen(const Json& day);
// No hours for today count as open; else the day must be open.
bool isOpenToday(const std::optional<Json>& today);
// Today's slots as "HH:mm", from the current minute plus the lead time rounded up to the
// interval; 08:00 to 22:00 without hours for today; each range's slots in range order.
// The backend refuses a slot inside the lead time, so none is offered.
QStringList availableSlots(const std::optional<Json>& today, const QTime& now, int intervalMinutes,
                           int leadMinutes = 0);
// Now as the store's wall clock shows it, as a time without a zone (the fields the order's
// service time is written from): the published zone, the device's own when it is empty or
// unknown.
QDateTime storeWallClock(const QDateTime& now, const QString& timeZoneId);

// "13:45" -> "1:45 PM"; the minute text unchanged.
QString formatSlot(const QString& slot);
// As formatSlot, "00" as the minute when there is none.
QString formatTime24(const QString& time);
// "HH:mm" of a time.
QString slotOf(const QDateTime& time);
// Today at the slot's hour and minute (each 0 when not a number), seconds 0.
QDateTime slotTime(const QDate& today, const QString& slot);

struct HoursRow {
  QString day;    // "Monday"
  QString hours;  // "9:00 AM - 5:00 PM, ..." or "Closed"
  bool today = false;
};
// Monday to Sunday; each range as "<open><separator><close>".
std::vector<HoursRow> storeHoursRows(const Json& storeHours, const QDate& today,
                                     const QString& separator = QStringLiteral(" - "));

// ---- places ----

struct Suggestion {
  QString description;
  std::optional<QString> placeId;
};
// An "autocomplete" reply's predictions in reply order; a reply that is no map reads as
// an empty one; an entry that is no map, or whose description or id is not a text, is
// left out.
std::vector<Suggestion> readSuggestions(const Json& data);

struct TakenPlace {
  QString street, city, state, zip;
};
// A "place-details" reply with status "OK" and a list of address components; none
// otherwise (also for components that do not read).
std::optional<TakenPlace> readPlaceDetails(const Json& data);

struct Distance {
  double miles = 0;
  QString text;  // "5.0 mi • 13 mins"
};
// A "distance" reply's first route; none when it has none or it does not read.
std::optional<Distance> readDistance(const Json& data);

}  // namespace kestrio::online_checkout
