#pragma once
// `kestrio-backend migrate`: bootstrap files, then migrations, each applied once in
// name order inside its own transaction and recorded with its checksum.
#include <QString>
#include <string>

namespace kestrio::gateway {

struct MigrateResult {
  bool ok = false;
  int applied = 0;
  std::string error;
};

// bootstrapDir empty: the migrations alone, for a hosted project's database.
MigrateResult migrate(const std::string& dbUrl, const QString& bootstrapDir, const QString& migrationsDir);

}  // namespace kestrio::gateway
