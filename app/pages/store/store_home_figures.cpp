#include "app/pages/store/store_home_figures.h"

namespace kestrio {
namespace {

bool isTrue(const Json& map, const char* key) {
  if (!map.is_object()) return false;
  auto it = map.find(key);
  return it != map.end() && it->is_boolean() && it->get<bool>();
}

// The value as text the way the documents mix numbers and strings; empty when absent.
QString textForm(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_integer()) return QString::number(value.get<long long>());
  if (value.is_number()) return QString::number(value.get<double>());
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return {};
}

QString kindOf(const Json& order) {
  if (!order.is_object()) return {};
  auto it = order.find("kind");
  return it == order.end() ? QString() : textForm(*it);
}

// An entry without `end`, or with an empty one, is still open.
bool rowClockedIn(const Json& row) {
  if (!row.is_object()) return false;
  auto data = row.find("data");
  if (data == row.end() || !data->is_object()) return false;
  auto entries = data->find("data");
  if (entries == data->end() || !entries->is_array()) return false;
  for (const Json& entry : *entries) {
    if (!entry.is_object()) continue;
    auto end = entry.find("end");
    if (end == entry.end() || end->is_null() || (end->is_string() && end->get<std::string>().empty())) return true;
  }
  return false;
}

BadgeChip chip(BadgeChip::Kind kind, QString text, bool active = true, bool compact = false) {
  return BadgeChip{kind, std::move(text), active, compact};
}

void addCount(std::vector<BadgeChip>& chips, int count) {
  if (count > 0) chips.push_back(chip(BadgeChip::Kind::count, countBadgeText(count)));
}

}  // namespace

HomeFigures homeFigures(const HomeSnapshot& s) {
  HomeFigures f;
  f.liveOrders = static_cast<int>(s.liveOrders.size());
  f.conflicts = s.conflicts;
  for (const Json& order : s.liveOrders) {
    const QString kind = kindOf(order);
    ++f.liveByKind[kind];
    if (order.is_object() && order.value("attention", Json()) == Json(true)) {
      ++f.attention;
      ++f.attentionByKind[kind];
    }
  }
  if (s.timecardRows && s.timecardRows->is_array()) {
    for (const Json& row : *s.timecardRows) (rowClockedIn(row) ? f.clockedIn : f.clockedOut)++;
  }
  if (s.waitlistEntries && s.waitlistEntries->is_array()) {
    for (const Json& e : *s.waitlistEntries)
      if (e.is_object() && e.value("status", Json()) == Json("WAITING")) ++f.waiting;
  }
  f.preparing = s.preparingJobs.value_or(0);
  f.scanAutoStation = isScanOrderAutoStation(s.scanAndOrderDocument, s.station);
  f.releaseOrder = s.releaseOrder;
  if (f.releaseOrder) {
    for (const Json& order : s.liveOrders) {
      if (order.is_object() && isTrue(order.value("facts", Json()), "is_hold")) ++f.heldOrders;
    }
  }
  f.holdTimerRunning = s.holdTimerActive;
  f.zelmora = s.zelmora;
  f.kitchenHub = s.kitchenHub;
  return f;
}

QString countBadgeText(int count) { return count > 99 ? QStringLiteral("99+") : QString::number(count); }

TileBadges tileBadges(const QString& key, const HomeFigures& f) {
  using K = BadgeChip::Kind;
  TileBadges b;
  if (key == u"recall") {
    if (f.conflicts <= 0) {
      addCount(b.topRight, f.liveOrders);
    } else if (f.liveOrders <= 0) {
      b.topRight.push_back(chip(K::conflict, countBadgeText(f.conflicts)));
    } else {
      b.topRight.push_back(chip(K::conflict, countBadgeText(f.conflicts), true, true));
      b.topRight.push_back(chip(K::count, countBadgeText(f.liveOrders)));
    }
    if (f.zelmora && f.zelmora->autoStation)
      b.bottomLeft.push_back(chip(K::status, QStringLiteral("Online"), f.zelmora->connected));
    if (f.kitchenHub && f.kitchenHub->autoStation) {
      b.bottomLeft.push_back(chip(K::status, QStringLiteral("3P"), f.kitchenHub->connected));
      // Orders KitchenHub still waits to hear accepted: a warning beside its chip.
      if (f.kitchenHub->notAccepted > 0)
        b.bottomLeft.push_back(chip(K::conflict, countBadgeText(f.kitchenHub->notAccepted), true, true));
    }
    if (f.scanAutoStation) b.bottomLeft.push_back(chip(K::status, QStringLiteral("Scan")));
    if (f.attention > 0) b.bottomLeft.push_back(chip(K::attention, QString::number(f.attention)));
  } else if (key == u"dinein" || key == u"togo" || key == u"pickup" || key == u"delivery") {
    addCount(b.topRight, f.liveByKind.value(key));
    const int attention = f.attentionByKind.value(key);
    if (attention > 0) b.bottomLeft.push_back(chip(K::attention, QString::number(attention)));
  } else if (key == u"waitinglist") {
    addCount(b.topRight, f.waiting);
  } else if (key == u"time_card") {
    if (f.clockedIn > 0) b.topRight.push_back(chip(K::clockedIn, QString::number(f.clockedIn)));
    if (f.clockedOut > 0) b.topRight.push_back(chip(K::clockedOut, QString::number(f.clockedOut)));
  } else if (key == u"kds") {
    addCount(b.topRight, f.preparing);
  }
  return b;
}

}  // namespace kestrio
