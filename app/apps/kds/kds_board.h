#pragma once
// What the kitchen display shows, built from the session's active jobs: one tile per
// order, its status, the filter counts and the elapsed-time badge.
#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::kds {

struct OrderGroup {
  QString dailySeq;
  QString orderType;
  std::optional<QString> tableNo;
  std::optional<QString> guestName;
  QString createdAt;
  std::vector<Json> jobs;
  // "preparing", "ready" or "pending" (no jobs).
  QString status() const;
};

// Jobs without an order id are left out; tiles oldest first, unreadable times last.
std::vector<OrderGroup> groupJobsByOrder(const std::vector<Json>& activeJobs, const QDateTime& now);

struct FilterCounts {
  int all = 0;
  int preparing = 0;
  int ready = 0;
};
FilterCounts countByStatus(const std::vector<OrderGroup>& groups);
std::vector<OrderGroup> filtered(std::vector<OrderGroup> groups, const QString& filter);
// "No active orders" for "all", "No <filter> orders" otherwise.
QString emptyText(const QString& filter);

// "<minutes>:<ss>" since createdAt; "0:00" when it does not parse.
QString elapsedTime(const QString& createdAt, const QDateTime& now);
enum class ElapsedLevel { fresh, amber, orange, late };
ElapsedLevel elapsedLevel(const QString& elapsed);
QColor elapsedColor(ElapsedLevel level);
// Local "HH:mm", "--:--" when it does not parse.
QString formatTime(const QString& createdAt);

// "restaurant", "shopping_bag", "local_shipping" or "receipt" and its tint.
struct OrderTypeLook {
  QString icon;
  QColor color;
};
OrderTypeLook orderTypeLook(const QString& orderType);

double priceOf(const Json& value);
// The count as stored, "1" when absent.
QString countText(const Json& item);
bool isDone(const Json& item);
QString itemKey(const Json& job, int index);
QString jobId(const Json& job);

}  // namespace kestrio::kds
