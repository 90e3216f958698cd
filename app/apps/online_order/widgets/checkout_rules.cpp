/*
 * Works out the checkout's steps, its Continue rule and its time slots, and reads the address
 * lookups' replies. It keeps no changing state and reads no clock: the caller passes in the time,
 * so a result depends on the arguments alone. Store hours go through todayHours to availableSlots,
 * whose "HH:mm" texts formatSlot turns into display text and slotTime into a date and time. A day
 * whose hours are missing altogether gets default hours, which is not the same as a closed day.
 * Lookup replies of the wrong shape give an empty result.
 */
#include "app/apps/online_order/widgets/checkout_rules.h"

#include <QTimeZone>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "app/domain/orders/delivery_rules.h"

namespace kestrio::online_checkout {

namespace {

constexpr int kCheckoutFallbackInterval = 15;
// This and the close below are minutes of the day, used when a day has no hours at all.
constexpr int kCheckoutDefaultOpen = 8 * 60;
constexpr int kCheckoutDefaultClose = 22 * 60;
constexpr int kCheckoutDayEnd = 24 * 60;

// Monday comes first to match QDate::dayOfWeek() minus one. The names below keep the same order
// because storeHoursRows uses one index for both.
const std::array<const char*, 7> kCheckoutDayKeys = {"monday", "tuesday",  "wednesday", "thursday",
                                                     "friday", "saturday", "sunday"};
const std::array<const char*, 7> kCheckoutDayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                      "Friday", "Saturday", "Sunday"};

// Needs an interval above zero and minutes not below it. 21:20 is 1280, and (1280 + 14) / 15 is 86
// in whole numbers, so the result is 1290, or 21:30; an exact multiple stays as it is.
int checkoutRoundUp(int minutes, int interval) { return (minutes + interval - 1) / interval * interval; }

// A missing key, a value that is no string and an empty string all look the same to the caller:
// empty text.
QString checkoutText(const Json& map, const char* key) {
  if (!map.is_object() || !map.contains(key) || !map[key].is_string()) return {};
  return QString::fromStdString(map[key].get<std::string>());
}

// "H:mm" as minutes of the day; an hour that is no number counts as `defaultHour`.
int checkoutMinutes(const QString& text, int defaultHour) {
  const QStringList parts = text.split(':');
  bool ok = false;
  int hour = parts.value(0).toInt(&ok);
  if (!ok) hour = defaultHour;
  int minute = parts.size() > 1 ? parts[1].toInt(&ok) : 0;
  // `ok` speaks for the minute only if there was one; otherwise it still holds the hour's result.
  // "x:30" with a default hour of 23 gives 23 * 60 + 30 = 1410.
  if (parts.size() > 1 && !ok) minute = 0;
  return hour * 60 + minute;
}

QString checkoutSlotText(int minutes) {
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

// Hour 0 shows as 12 AM, 12 as 12 PM, and "13:05" as "1:05 PM". The minute is copied as text
// without being checked; `missingMinute` stands in when there is no colon.
QString checkout12Hour(const QString& time, const QString& missingMinute) {
  const int colon = time.indexOf(':');
  bool ok = false;
  int hour = (colon < 0 ? time : time.left(colon)).toInt(&ok);
  if (!ok) hour = 0;
  const QString minute = colon < 0 ? missingMinute : time.mid(colon + 1);
  const int shown = hour == 0 ? 12 : (hour <= 12 ? hour : hour - 12);
  // The last two texts go in with one arg() call, so a percent sign in the minute text cannot be
  // taken for a placeholder.
  return QStringLiteral("%1:%2 %3").arg(shown).arg(minute, hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// The empty array is static because a reference to it is returned. Slots that are not an array
// come back as they are; dayOpen checks for that, so call it before looping.
const Json& checkoutRanges(const Json& day) {
  static const Json none = Json::array();
  return day.contains("slots") && !day["slots"].is_null() ? day["slots"] : none;
}

}  // namespace

// The vector's order is the order the guest walks. Any kind other than "delivery" gets the three
// steps without an address.
std::vector<StepKind> stepsFor(const QString& serviceKind) {
  std::vector<StepKind> steps{StepKind::serviceType, StepKind::serviceTime};
  if (serviceKind == QLatin1String("delivery")) steps.push_back(StepKind::address);
  steps.push_back(StepKind::payment);
  return steps;
}

QString stepLabel(StepKind kind) {
  switch (kind) {
    case StepKind::serviceType:
      return QStringLiteral("Service Type");
    case StepKind::serviceTime:
      return QStringLiteral("Service Time");
    case StepKind::address:
      return QStringLiteral("Delivery Address");
    case StepKind::payment:
      return QStringLiteral("Payment");
  }
  return {};
}

QString stepKindText(StepKind kind) {
  switch (kind) {
    case StepKind::serviceType:
      return QStringLiteral("_CheckoutStepKind.serviceType");
    case StepKind::serviceTime:
      return QStringLiteral("_CheckoutStepKind.serviceTime");
    case StepKind::address:
      return QStringLiteral("_CheckoutStepKind.address");
    case StepKind::payment:
      return QStringLiteral("_CheckoutStepKind.payment");
  }
  return {};
}

// `step` counts from 1 and is clamped: with three steps, 0 gives the first and 4 gives payment.
// The list must not be empty, which stepsFor ensures.
StepKind stepAt(const std::vector<StepKind>& steps, int step) {
  const int last = static_cast<int>(steps.size()) - 1;
  return steps[static_cast<std::size_t>(std::clamp(step - 1, 0, last))];
}

bool canContinue(StepKind kind, const ContinueState& s) {
  switch (kind) {
    case StepKind::serviceType:
      return true;
    case StepKind::serviceTime:
      // ASAP does not bypass `timeValid`: when the time step has nothing to offer, Continue stays
      // shut.
      return s.timeValid && (s.isAsap || s.hasServiceTime);
    case StepKind::address:
      return !s.outOfRange && !s.addr1.trimmed().isEmpty() && !s.city.trimmed().isEmpty() &&
             !s.state.trimmed().isEmpty() && !s.zip.trimmed().isEmpty();
    case StepKind::payment:
      return true;
  }
  return false;
}

// A distance equal to the radius is still inside, and without a radius nothing is too far.
bool exceedsRadius(std::optional<double> radiusMiles, double miles) { return radiusMiles && miles > *radiusMiles; }

// Takes a number or its text, so 5 and " 5 " mean the same. Anything else gives nullopt, which
// exceedsRadius treats as no limit.
std::optional<double> readRadius(const Json& setting) {
  if (setting.is_number()) return setting.get<double>();
  if (!setting.is_string()) return std::nullopt;
  bool ok = false;
  const double v = QString::fromStdString(setting.get<std::string>()).trimmed().toDouble(&ok);
  if (!ok) return std::nullopt;
  return v;
}

// Zero or less must not get through: rounding would divide by zero, and a negative step would
// never reach closing time.
int slotInterval(int minutes) { return minutes > 0 ? minutes : kCheckoutFallbackInterval; }

// The date must be valid, since dayOfWeek() is 0 for an invalid one and the index would fall
// outside the table.
QString weekdayKey(const QDate& date) {
  return QString::fromLatin1(kCheckoutDayKeys[static_cast<std::size_t>(date.dayOfWeek() - 1)]);
}

// nullopt means that the day's hours are unknown, and callers then count the day as open with the
// default hours.
std::optional<Json> todayHours(const std::optional<Json>& storeHours, const QDate& today) {
  if (!storeHours || !storeHours->is_object()) return std::nullopt;
  const std::string key = weekdayKey(today).toStdString();
  if (!storeHours->contains(key) || !(*storeHours)[key].is_object()) return std::nullopt;
  return (*storeHours)[key];
}

bool dayOpen(const Json& day) {
  if (!day.is_object() || !day.contains("enabled") || !day["enabled"].is_boolean() || !day["enabled"].get<bool>())
    return false;
  const Json& ranges = checkoutRanges(day);
  if (!ranges.is_array()) return false;
  // One range that is no object closes the whole day. An enabled day without ranges passes as
  // open, though it yields no slots.
  return std::all_of(ranges.begin(), ranges.end(), [](const Json& r) { return r.is_object(); });
}

bool isOpenToday(const std::optional<Json>& today) { return !today || dayOpen(*today); }

QStringList availableSlots(const std::optional<Json>& today, const QTime& now, int intervalMinutes, int leadMinutes) {
  const int step = slotInterval(intervalMinutes);
  // Seconds are ignored and a negative lead counts as none. 20:50 with a lead of 30 gives 1280,
  // rounded up to 1290, so no range starts before 21:30.
  const int earliest = checkoutRoundUp(now.hour() * 60 + now.minute() + std::max(0, leadMinutes), step);
  QStringList found;
  const auto run = [&](int from, int until) {
    // A closing time beyond midnight is cut off at 24:00, so every slot belongs to today.
    until = std::min(until, kCheckoutDayEnd);
    // Slots lie on a grid counted from midnight, not from opening: with 15 minutes, opening at
    // 08:10 gives 08:15 first. Closing time itself is left out.
    for (int m = checkoutRoundUp(std::max(earliest, from), step); m < until; m += step) found << checkoutSlotText(m);
  };
  if (!today) {
    run(kCheckoutDefaultOpen, kCheckoutDefaultClose);
    return found;
  }
  if (!dayOpen(*today)) return found;
  // Slots follow the ranges in the order given, without sorting or merging. A range lacking either
  // end is skipped and the others still count.
  for (const Json& range : checkoutRanges(*today)) {
    const QString open = checkoutText(range, "open");
    const QString close = checkoutText(range, "close");
    if (open.isEmpty() || close.isEmpty()) continue;
    // An unreadable hour widens the range: it counts as 0 for opening and as 23 for closing.
    run(checkoutMinutes(open, 0), checkoutMinutes(close, 23));
  }
  return found;
}

// Gives the store's wall time as a plain local date and time, with the zone dropped, so it can be
// compared with what slotTime builds. 13:10 UTC becomes 03:10 for Honolulu; a blank or unknown
// zone leaves `now` as it was.
QDateTime storeWallClock(const QDateTime& now, const QString& timeZoneId) {
  const QTimeZone zone(timeZoneId.trimmed().toUtf8());
  const QDateTime there = timeZoneId.trimmed().isEmpty() || !zone.isValid() ? now : now.toTimeZone(zone);
  return QDateTime(there.date(), QTime(there.time().hour(), there.time().minute(), there.time().second()));
}

QString formatSlot(const QString& slot) { return checkout12Hour(slot, QString()); }

QString formatTime24(const QString& time) { return checkout12Hour(time, QStringLiteral("00")); }

QString slotOf(const QDateTime& time) { return time.time().toString(QStringLiteral("HH:mm")); }

// Turns a slot from slotOf or availableSlots back into a time on the given day. A part that is no
// number counts as 0.
QDateTime slotTime(const QDate& today, const QString& slot) {
  const QStringList parts = slot.split(':');
  bool ok = false;
  int hour = parts.value(0).toInt(&ok);
  if (!ok) hour = 0;
  int minute = parts.value(1).toInt(&ok);
  if (!ok) minute = 0;
  return QDateTime(today, QTime(hour, minute, 0));
}

std::vector<HoursRow> storeHoursRows(const Json& storeHours, const QDate& today, const QString& separator) {
  std::vector<HoursRow> rows;
  for (std::size_t i = 0; i < kCheckoutDayKeys.size(); ++i) {
    HoursRow row;
    row.day = QString::fromLatin1(kCheckoutDayNames[i]);
    row.today = static_cast<int>(i) == today.dayOfWeek() - 1;
    QStringList ranges;
    const char* key = kCheckoutDayKeys[i];
    if (storeHours.is_object() && storeHours.contains(key) && dayOpen(storeHours[key]))
      for (const Json& range : checkoutRanges(storeHours[key])) {
        const QString open = checkoutText(range, "open");
        const QString close = checkoutText(range, "close");
        if (!open.isEmpty() && !close.isEmpty())
          ranges << formatTime24(open) + separator + formatTime24(close);
      }
    // An enabled day whose ranges are all missing or incomplete also ends up here as "Closed".
    row.hours = ranges.isEmpty() ? QStringLiteral("Closed") : ranges.join(QStringLiteral(", "));
    rows.push_back(row);
  }
  return rows;
}

std::vector<Suggestion> readSuggestions(const Json& data) {
  std::vector<Suggestion> out;
  if (!data.is_object() || !data.contains("predictions") || !data["predictions"].is_array()) return out;
  for (const Json& p : data["predictions"]) {
    if (!p.is_object()) continue;
    // A missing key and an explicit null both read as null here, so the check below treats them
    // alike.
    const Json description = p.value("description", Json());
    const Json id = p.value("place_id", Json());
    const Json types = p.value("types", Json());
    // A field of the wrong type drops this prediction only. Missing ones are allowed and leave the
    // suggestion's defaults; `types` is checked but not kept.
    if ((!description.is_null() && !description.is_string()) || (!id.is_null() && !id.is_string()) ||
        (!types.is_null() && !types.is_array()))
      continue;
    Suggestion s;
    if (description.is_string()) s.description = QString::fromStdString(description.get<std::string>());
    if (id.is_string()) s.placeId = QString::fromStdString(id.get<std::string>());
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<TakenPlace> readPlaceDetails(const Json& data) {
  if (!data.is_object() || data.value("status", Json()) != "OK") return std::nullopt;
  const Json result = data.value("result", Json());
  if (!result.is_object() || !result.contains("address_components") || !result["address_components"].is_array())
    return std::nullopt;
  // An exception while the components are read counts as no place found, so the caller has one
  // failure to handle.
  try {
    const delivery::PlaceAddress a = delivery::readAddressComponents(result["address_components"]);
    return TakenPlace{QString::fromStdString(a.street), QString::fromStdString(a.city), QString::fromStdString(a.state),
                      QString::fromStdString(a.zip)};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// No route and an unreadable reply look the same to the caller; otherwise the miles and their
// display text come from the same route.
std::optional<Distance> readDistance(const Json& data) {
  try {
    const auto route = delivery::readRoute(data);
    if (!route) return std::nullopt;
    return Distance{route->miles, QString::fromStdString(delivery::distanceText(*route))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace kestrio::online_checkout
