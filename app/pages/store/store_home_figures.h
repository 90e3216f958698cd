#pragma once
// The counters of the store home, computed afresh from a snapshot of the store's
// sessions at every rebuild, and the badges each tile carries from them.
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

#include "app/services/live/auto_station.h"
#include "kestrio/json.h"

namespace kestrio {

// A delivery-platform link as the recall tile shows it.
struct PlatformLink {
  bool autoStation = false;
  bool connected = false;
  int notAccepted = 0;  // orders taken in that the platform did not hear accepted
};

// What the page reads of the store at one build. An absent session is an absent optional.
struct HomeSnapshot {
  std::vector<Json> liveOrders;  // today's open orders
  int conflicts = 0;
  bool holdTimerActive = false;
  std::optional<Json> timecardRows;  // today's timecard_day rows
  std::optional<Json> waitlistEntries;
  std::optional<int> preparingJobs;  // this station's KDS jobs in "preparing"
  std::optional<PlatformLink> zelmora;
  std::optional<PlatformLink> kitchenHub;
  const Json* scanAndOrderDocument = nullptr;
  std::optional<QString> station;
  bool releaseOrder = false;  // the station's users entry `release_order`
};

struct HomeFigures {
  int liveOrders = 0;
  int conflicts = 0;
  QMap<QString, int> liveByKind;
  int attention = 0;
  QMap<QString, int> attentionByKind;
  int clockedIn = 0;
  int clockedOut = 0;
  int waiting = 0;
  int preparing = 0;
  bool scanAutoStation = false;
  bool releaseOrder = false;
  int heldOrders = 0;  // counted only with release order
  bool holdTimerRunning = false;
  std::optional<PlatformLink> zelmora;
  std::optional<PlatformLink> kitchenHub;
};

HomeFigures homeFigures(const HomeSnapshot& snapshot);

// A count badge's text: the number, "99+" above 99.
QString countBadgeText(int count);

// One chip of a tile badge.
struct BadgeChip {
  enum class Kind {
    count,       // red pill, white bold text
    conflict,    // orange, warning icon; `compact` beside a live count
    clockedIn,   // clock icon, primary container
    clockedOut,  // check icon, secondary container
    status,      // "Online", "3P", "Scan": green when `active`, else grey
    attention,   // the blinking amber bell
  };
  Kind kind = Kind::count;
  QString text;
  bool active = true;
  bool compact = false;

  bool operator==(const BadgeChip&) const = default;
};

// Chips of the top-right and bottom-left corners, in order; empty: no badge there.
struct TileBadges {
  std::vector<BadgeChip> topRight;
  std::vector<BadgeChip> bottomLeft;
};

TileBadges tileBadges(const QString& key, const HomeFigures& figures);

}  // namespace kestrio
