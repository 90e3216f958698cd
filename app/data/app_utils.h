#pragma once
// Lookups over the app registry and the default tile lists of the store and admin homes.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/data/app_registry_table.h"
#include "app/models/store_tile.h"

namespace kestrio {

// Look of a key the registry lacks.
inline constexpr std::string_view kDefaultAppIcon = "restaurant_outlined";
inline constexpr std::uint32_t kDefaultAppColor = 0xFFFFB74Du;

// The record of `key` (exact, case-sensitive). A key without a record gives a record
// holding only the default icon and colour: no key, no name, no `is_app`.
const AppRecord& getApp(const QString& key);
// True when the registry has a row for `key` (exact match).
bool hasApp(const QString& key);

// One tile per key, in order, duplicates kept; keys are lower-cased before the lookup.
std::vector<StoreTile> generateStoreTiles(const QStringList& keys);

// Keys whose record has `is_app` true, in registry order: what a group can be granted.
QStringList getAllApps();

// Sub-section keys of a row (empty for most rows).
QStringList appSubs(const AppRecord& record);

// The store home's default tiles and the admin home's sections.
const QStringList& homeKeys();
// The tiles the customisation panels offer: the default ones, then the guest pages'
// "kestrio_online", which a store adds when it takes guest orders.
const QStringList& offeredHomeKeys();
const QStringList& adminKeys();
// generateStoreTiles(adminKeys()), built once.
const std::vector<StoreTile>& adminTiles();

}  // namespace kestrio
