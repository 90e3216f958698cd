#include "app/utils/biz_date.h"

#include <QTimeZone>

#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

constexpr int kDefaultHour = 3;

int clampToInt(std::int64_t v) {
  // Far beyond any real time of day; keeps the minute arithmetic below in range.
  constexpr std::int64_t limit = 1'000'000;
  return static_cast<int>(std::max(-limit, std::min(limit, v)));
}

}  // namespace

std::pair<int, int> _parseDayStart(const Json& value) {
  if (value.is_object()) {
    auto read = [&](const char* key, std::int64_t dflt) {
      auto it = value.find(key);
      return it == value.end() ? dflt : safeInt(*it, dflt);
    };
    // The stored key is spelled "miniute".
    return {clampToInt(read("hour", kDefaultHour)), clampToInt(read("miniute", 0))};
  }
  if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
    const std::string& text = value.get_ref<const std::string&>();
    const auto colon = text.find(':');
    const std::string first = text.substr(0, colon);
    const int hour = clampToInt(safeInt(Json(first), kDefaultHour));
    int minute = 0;
    if (colon != std::string::npos) {
      const auto next = text.find(':', colon + 1);
      minute =
          clampToInt(safeInt(Json(text.substr(colon + 1, next == std::string::npos ? next : next - colon - 1)), 0));
    }
    return {hour, minute};
  }
  return {kDefaultHour, 0};
}

QDateTime startOfBizDay(const Json& workflow, const QDateTime& now) {
  static const Json none;
  const Json* dayStart = &none;
  if (workflow.is_object()) {
    auto it = workflow.find("day_start");
    if (it != workflow.end()) dayStart = &*it;
  }
  const auto [hour, minute] = _parseDayStart(*dayStart);
  // Wall-clock arithmetic on the date, so the start is right on clock-change days.
  const long long totalMinutes = static_cast<long long>(hour) * 60 + minute;
  long long dayCarry = totalMinutes / 1440;
  long long rest = totalMinutes % 1440;
  if (rest < 0) {
    rest += 1440;
    dayCarry -= 1;
  }
  // A time in a named zone (the store's clock on the backend) counts in that zone.
  const bool zoned = now.timeSpec() == Qt::TimeZone;
  const QDateTime local = zoned ? now : now.toLocalTime();
  const auto wall = [&](QDate date, QTime time) {
    return zoned ? QDateTime(date, time, local.timeZone()) : QDateTime(date, time);
  };
  QDateTime candidate =
      wall(local.date().addDays(dayCarry), QTime(static_cast<int>(rest / 60), static_cast<int>(rest % 60)));
  // The previous calendar day at the same wall-clock time, not 24 hours earlier:
  // on a clock-change day those differ by an hour.
  if (local < candidate) candidate = wall(candidate.date().addDays(-1), candidate.time());
  return candidate;
}

std::string y_m_d(const Json& workflow, const QDateTime& now) {
  return startOfBizDay(workflow, now).date().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

}  // namespace kestrio
