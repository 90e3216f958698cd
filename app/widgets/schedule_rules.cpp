#include "app/widgets/schedule_rules.h"

#include <QStringList>

namespace kestrio::schedule {
namespace {

QString textOf(const Json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

std::optional<int> idOf(const Json& v) {
  if (v.is_number_integer()) return static_cast<int>(v.get<std::int64_t>());
  bool ok = false;
  const int id = textOf(v).trimmed().toInt(&ok);
  return ok ? std::optional<int>(id) : std::nullopt;
}

}  // namespace

Week readScheduleList(const Json& raw) {
  Week week;
  for (int i = 0; i < 7; ++i) week[i].id = i;
  if (!raw.is_array()) return week;
  for (const Json& el : raw) {
    if (!el.is_object()) continue;
    const auto id = idOf(el.contains("id") ? el["id"] : Json());
    if (!id || *id < 0 || *id > 6) continue;
    week[*id] = Day{*id, el.contains("start") ? textOf(el["start"]) : QString(),
                    el.contains("end") ? textOf(el["end"]) : QString()};
  }
  return week;
}

Json toOutput(const Week& week) {
  Json out = Json::array();
  for (const Day& d : week) {
    Json m = Json::object();
    m["id"] = d.id;
    m["start"] = d.start.toStdString();
    m["end"] = d.end.toStdString();
    out.push_back(std::move(m));
  }
  return out;
}

std::optional<QTime> parseHm(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QStringList parts = text.split(QLatin1Char(':'));
  if (parts.size() != 2) return std::nullopt;
  bool okH = false, okM = false;
  const int h = parts[0].toInt(&okH);
  const int m = parts[1].toInt(&okM);
  if (!okH || !okM) return std::nullopt;
  // A time of day the picker cannot show (25:00) counts as unreadable.
  const QTime t(h, m);
  return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

QString formatHm(const QTime& time) { return time.toString(QStringLiteral("HH:mm")); }

bool isDayChanged(const Week& week, const Week& baseline, int day) {
  return week[day].start != baseline[day].start || week[day].end != baseline[day].end;
}

}  // namespace kestrio::schedule
