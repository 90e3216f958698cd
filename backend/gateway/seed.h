#pragma once
// `kestrio-backend seed-demo`: writes the demo store's settings documents from a folder
// of JSON files (one per document key, "<key>.json") into store_settings, in the form a
// station pushes them. A document already in the table is left as it is, so a second
// run keeps what a user edited; with reset every document that differs from its file
// is written over (a new revision the stations pull).
#include <QString>
#include <string>

#include "kestrio/json.h"

namespace kestrio::gateway {

struct SeedResult {
  bool ok = false;
  int written = 0;    // documents inserted or, with reset, restored
  int unchanged = 0;  // documents left as they were
  std::string error;
};

SeedResult seedDocuments(const std::string& dbUrl, const QString& dir, const std::string& storeId, bool reset);

// The order template published with the demo store, as a station publishes one: its tax
// rates go with every line a guest adds, so the demo's cart, which the backend does not
// quote, is priced with the store's tax. `fees` and `workflow` are the documents as
// seeded (with or without their "data" wrapper).
Json seedOrderTemplate(const std::string& storeId, const Json& fees, const Json& workflow);

}  // namespace kestrio::gateway
