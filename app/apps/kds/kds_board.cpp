/*
 * Turns the active kitchen jobs into the order cards of a board and supplies their texts and
 * colours. Jobs are grouped by order id and the groups sorted oldest first; counting and filtering
 * then work on the status each group derives from its jobs. The current time is passed in by the
 * caller, so the same jobs and time give the same board. Elapsed time is made as text first, and
 * the warning level is read back from that text, which ties the two formats together.
 */
#include "app/apps/kds/kds_board.h"
#include "app/domain/orders/ticket_number.h"
#include "app/utils/json_text.h"

#include <algorithm>
#include <map>

namespace kestrio::kds {
namespace {



std::optional<QString> optionalText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return jsonText(value);
}

// Tries the ISO form with milliseconds first and the plain one second. Empty or unreadable text
// gives an invalid time, which each caller replaces in its own way.
QDateTime parsed(const QString& text) {
  if (text.isEmpty()) return {};
  QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
  return at;
}

}  // namespace

// One preparing job settles the group, and "ready" needs every job to be ready. Any other mix
// counts as preparing: one ready and one pending job give "preparing". Only a group without jobs
// is "pending".
QString OrderGroup::status() const {
  if (jobs.empty()) return QStringLiteral("pending");
  bool allReady = true;
  for (const Json& job : jobs) {
    const QString s = jsonText(jsonField(job, "status"));
    if (s == "preparing") return QStringLiteral("preparing");
    allReady = allReady && s == "ready";
  }
  return allReady ? QStringLiteral("ready") : QStringLiteral("preparing");
}

std::vector<OrderGroup> groupJobsByOrder(const std::vector<Json>& activeJobs, const QDateTime& now) {
  std::vector<OrderGroup> groups;
  std::map<QString, size_t> index;
  for (const Json& job : activeJobs) {
    const QString key = jsonText(jsonField(job, "order_id"));
    // A job without an order id belongs to no card and is left out.
    if (key.isEmpty()) continue;
    // The map stores the position the new group is about to get, so the push below must follow for
    // every fresh key. Positions stay right while the vector grows, where pointers would not.
    auto [it, fresh] = index.try_emplace(key, groups.size());
    if (fresh) {
      // A job of an order the backend had not numbered yet carries the station's number.
      const std::optional<std::string> local = localNumberShown(job);
      // The card's number, type, table, guest and time come from the order's first job in the
      // list; later jobs are only appended.
      groups.push_back(OrderGroup{local ? QString::fromStdString(*local) : jsonText(jsonField(job, "daily_seq")),
                                  jsonText(jsonField(job, "order_type")),
                                  optionalText(jsonField(job, "table_no")),
                                  optionalText(jsonField(job, "guest_name")),
                                  jsonText(jsonField(job, "created_at")),
                                  {}});
    }
    groups[it->second].jobs.push_back(job);
  }
  // Each time is read once: parsing them inside the comparison cost more than the rest
  // of a screen update.
  std::vector<std::pair<QDateTime, size_t>> order;
  order.reserve(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    const QDateTime at = parsed(groups[i].createdAt);
    // An order with an unreadable time is treated as having just arrived, so it sorts behind the
    // older ones instead of jumping to the front.
    order.emplace_back(at.isValid() ? at : now, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<OrderGroup> sorted;
  sorted.reserve(groups.size());
  // The groups are moved out one by one, which works because each position occurs once in the
  // order and the old vector is not read again.
  for (const auto& [at, i] : order) sorted.push_back(std::move(groups[i]));
  return sorted;
}

FilterCounts countByStatus(const std::vector<OrderGroup>& groups) {
  FilterCounts counts;
  counts.all = static_cast<int>(groups.size());
  for (const OrderGroup& g : groups) {
    const QString s = g.status();
    // A group with any other status adds only to the total, so the two counts need not sum up to
    // it.
    if (s == "preparing") ++counts.preparing;
    if (s == "ready") ++counts.ready;
  }
  return counts;
}

std::vector<OrderGroup> filtered(std::vector<OrderGroup> groups, const QString& filter) {
  // "all" is no status, so it has to be handled before the comparison, which would remove every
  // group.
  if (filter == "all") return groups;
  groups.erase(std::remove_if(groups.begin(), groups.end(), [&](const OrderGroup& g) { return g.status() != filter; }),
               groups.end());
  return groups;
}

QString emptyText(const QString& filter) {
  return filter == "all" ? QStringLiteral("No active orders") : "No " + filter + " orders";
}

QString elapsedTime(const QString& createdAt, const QDateTime& now) {
  const QDateTime at = parsed(createdAt);
  if (!at.isValid()) return QStringLiteral("0:00");
  // A creation time ahead of this clock shows as 0:00 instead of a negative time.
  const qint64 secs = std::max<qint64>(0, at.secsTo(now));
  // Minutes are not carried into hours: 65 seconds give "1:05" and 75 minutes give "75:00".
  return QString::number(secs / 60) + ":" + QStringLiteral("%1").arg(secs % 60, 2, 10, QLatin1Char('0'));
}

ElapsedLevel elapsedLevel(const QString& elapsed) {
  // Reads the part before the colon as whole minutes, so "12:30" is 12 and gives orange. The
  // limits must be tested from the highest down, or 15 minutes would already match the lowest one.
  const int minutes = elapsed.section(':', 0, 0).toInt();
  if (minutes >= 15) return ElapsedLevel::late;
  if (minutes >= 10) return ElapsedLevel::orange;
  if (minutes >= 5) return ElapsedLevel::amber;
  return ElapsedLevel::fresh;
}

QColor elapsedColor(ElapsedLevel level) {
  switch (level) {
    case ElapsedLevel::late: return QColor(0xD3, 0x2F, 0x2F);
    case ElapsedLevel::orange: return QColor(0xF5, 0x7C, 0x00);
    case ElapsedLevel::amber: return QColor(0xFF, 0x8F, 0x00);
    // Fresh leaves the switch for the grey below, which also covers a value outside the enum.
    case ElapsedLevel::fresh: break;
  }
  return QColor(0x75, 0x75, 0x75);
}

QString formatTime(const QString& createdAt) {
  const QDateTime at = parsed(createdAt);
  return at.isValid() ? at.toLocalTime().toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
}

OrderTypeLook orderTypeLook(const QString& orderType) {
  const QString t = orderType.toLower();
  if (t == "dinein") return {QStringLiteral("restaurant"), QColor(0x19, 0x76, 0xD2)};
  if (t == "togo") return {QStringLiteral("shopping_bag"), QColor(0xF5, 0x7C, 0x00)};
  if (t == "pickup") return {QStringLiteral("shopping_bag"), QColor(0x7B, 0x1F, 0xA2)};
  if (t == "delivery") return {QStringLiteral("local_shipping"), QColor(0x38, 0x8E, 0x3C)};
  return {QStringLiteral("receipt"), QColor(0x75, 0x75, 0x75)};
}

// Accepts 4.5 as well as "4.50"; null, other types and text that is no number count as 0.
double priceOf(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    bool ok = false;
    const double v = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
    return ok ? v : 0;
  }
  return 0;
}

QString countText(const Json& item) {
  const Json& count = jsonField(item, "count");
  return count.is_null() ? QStringLiteral("1") : jsonText(count);
}

// Only the boolean true counts; a missing value, 1 or the text "true" does not.
bool isDone(const Json& item) { return jsonField(item, "done") == true; }

QString jobId(const Json& job) { return jsonText(jsonField(job, "id")); }

// Joins job id and item position, so item 2 of job 7 is "7:2". The key holds only as long as the
// items of a job keep their order.
QString itemKey(const Json& job, int index) { return jobId(job) + ":" + QString::number(index); }

}  // namespace kestrio::kds
