/*
 * Turns registry keys into rows, tiles and key lists. The first lookup builds a hash of pointers
 * into the table's rows, so the rows must stay in place for as long as the program looks keys up.
 * Tiles go through the same lookup, and a key without a row still gives a tile, with the default
 * look. The fixed key lists are function-local statics, made on first use and handed out by
 * reference.
 */
#include "app/data/app_utils.h"

#include <QHash>

namespace kestrio {
namespace {

// A string_view need not end in a zero byte, so the length goes along with the pointer.
QString text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

const QHash<QString, const AppRecord*>& index() {
  static const QHash<QString, const AppRecord*> byKey = [] {
    QHash<QString, const AppRecord*> map;
    // QHash::insert replaces an equal key, so of two rows with one key the later would win here.
    for (const AppRecord& r : appRegistryTable()) map.insert(text(r.key), &r);
    return map;
  }();
  return byKey;
}

// Lives as long as the program, so getApp can return a reference to it.
constexpr AppRecord kDefaultRecord{{}, {}, {}, {}, {}, AppAccess::absent, {}, kDefaultAppIcon, kDefaultAppColor};

}  // namespace

const AppRecord& getApp(const QString& key) {
  const AppRecord* r = index().value(key, nullptr);
  return r != nullptr ? *r : kDefaultRecord;
}

bool hasApp(const QString& key) { return index().contains(key); }

std::vector<StoreTile> generateStoreTiles(const QStringList& keys) {
  std::vector<StoreTile> tiles;
  tiles.reserve(size_t(keys.size()));
  for (const QString& k : keys) {
    // The tile keeps the lower-cased key: "DineIn" finds the row of "dinein" and is stored as
    // "dinein".
    const QString key = k.toLower();
    const AppRecord& r = getApp(key);
    tiles.push_back(StoreTile{key, text(r.icon), r.color});
  }
  return tiles;
}

QStringList getAllApps() {
  QStringList keys;
  for (const AppRecord& r : appRegistryTable())
    if (r.isApp == AppAccess::yes) keys << text(r.key);
  return keys;
}

// Without SkipEmptyParts an empty subs would split into one empty key instead of none.
QStringList appSubs(const AppRecord& record) { return text(record.subs).split(u' ', Qt::SkipEmptyParts); }

const QStringList& homeKeys() {
  static const QStringList keys{"dinein",       "togo",      "pickup",    "delivery",    "recall",    "report",
                                "time_card",    "cust_disp", "kds",       "ecr",         "kiosk",     "table_side",
                                "handheld_pay", "vip_info",  "wait_cust", "waitinglist", "marketing", "analytics"};
  return keys;
}

const QStringList& offeredHomeKeys() {
  // Copies the 18 home keys and appends one, so a change to homeKeys() shows up here too.
  static const QStringList keys = homeKeys() + QStringList{QStringLiteral("kestrio_online")};
  return keys;
}

const QStringList& adminKeys() {
  static const QStringList keys{"restaurant",
                                "store_hours",
                                "tax_and_fee",
                                "menu",
                                "gallery",
                                "payment",
                                "user",
                                "workflow",
                                "zelmora",
                                "thirdparty",
                                "kestrio_online_admin",
                                "giftcard",
                                "coupon",
                                "customer",
                                "table_side_admin",
                                "handheld_pay_admin",
                                "kiosk_admin",
                                "report",
                                "hardware",
                                "layout",
                                "customization",
                                "wallet",
                                "messaging",
                                "instagram",
                                "version"};
  return keys;
}

const std::vector<StoreTile>& adminTiles() {
  static const std::vector<StoreTile> tiles = generateStoreTiles(adminKeys());
  return tiles;
}

}  // namespace kestrio
