#pragma once
// `kestrio-backend seed-demo`: writes the demo store's settings documents from a folder
// of JSON files (one per document key, "<key>.json") into store_settings, in the form a
// station pushes them. A document already in the table is left as it is, so a second
// run keeps what a user edited; with reset every document that differs from its file
// is written over (a new revision the stations pull).
#include <QString>
#include <string>

namespace kestrio::gateway {

struct SeedResult {
  bool ok = false;
  int written = 0;    // documents inserted or, with reset, restored
  int unchanged = 0;  // documents left as they were
  std::string error;
};

SeedResult seedDocuments(const std::string& dbUrl, const QString& dir, const std::string& storeId, bool reset);

}  // namespace kestrio::gateway
