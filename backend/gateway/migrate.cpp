/*
 * Brings a database up to date from two folders of SQL files, bootstrap before migrations, over a
 * single connection. The table kestrio_meta.applied is the memory between runs: a file recorded
 * there is skipped, any other is run and recorded in one transaction. The first error ends the
 * run, but files committed before it stay applied and counted, so a later run resumes at the one
 * that failed.
 */
#include "backend/gateway/migrate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "backend/gateway/pg.h"

namespace kestrio::gateway {

MigrateResult migrate(const std::string& dbUrl, const QString& bootstrapDir, const QString& migrationsDir) {
  MigrateResult res;
  PgConn conn;
  if (!conn.connect(dbUrl, &res.error)) return res;
  PgError err;
  conn.exec("SET client_min_messages = error");
  if (!conn.exec("CREATE SCHEMA IF NOT EXISTS kestrio_meta; "
                 "CREATE TABLE IF NOT EXISTS kestrio_meta.applied (kind text NOT NULL, name text NOT NULL, "
                 "checksum text NOT NULL, applied_at timestamptz NOT NULL DEFAULT now(), PRIMARY KEY (kind, name))",
                 &err)) {
    res.error = err.message;
    return res;
  }
  for (const auto& [kind, dir] :
       {std::pair<std::string, QString>{"bootstrap", bootstrapDir}, {"migration", migrationsDir}}) {
    if (dir.isEmpty()) continue;  // a hosted project has what the bootstrap makes
    QDir d(dir);
    if (!d.exists()) {
      res.error = "missing folder " + dir.toStdString();
      return res;
    }
    // The order is by text, not by number: "10_a.sql" runs before "2_b.sql", so numeric prefixes
    // need equal width.
    QStringList files = d.entryList({"*.sql"}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
      QFile f(d.filePath(name));
      if (!f.open(QIODevice::ReadOnly)) {
        res.error = "cannot read " + f.fileName().toStdString();
        return res;
      }
      QByteArray sql = f.readAll();
      // Taken over the raw bytes, so even a changed line ending counts as a change.
      std::string sum = QCryptographicHash::hash(sql, QCryptographicHash::Sha256).toHex().toStdString();
      PgResult r;
      if (!conn.exec("SELECT checksum FROM kestrio_meta.applied WHERE kind = $1 AND name = $2",
                     {kind, name.toStdString()}, &r, &err)) {
        res.error = err.message;
        return res;
      }
      // An edited file only earns a warning and does not fail the run; a change to an applied file
      // reaches the database only through a new file.
      if (r.rows() > 0) {
        if (r.text(0, 0) != sum)
          std::fprintf(stderr, "migrate: %s %s changed since it was applied; not applied again\n", kind.c_str(),
                       qPrintable(name));
        continue;
      }
      // The record commits together with the file's changes, so neither can exist without the
      // other. The file runs through the exec without parameters, which accepts many statements in
      // one text. It must not commit by itself or hold statements PostgreSQL refuses inside a
      // transaction, such as CREATE INDEX CONCURRENTLY.
      if (!conn.exec("BEGIN", &err) || !conn.exec(sql.toStdString(), &err) ||
          !conn.exec("INSERT INTO kestrio_meta.applied (kind, name, checksum) VALUES ($1, $2, $3)",
                     {kind, name.toStdString(), sum}, nullptr, &err) ||
          !conn.exec("COMMIT", &err)) {
        // Passes no error pointer, so err still tells what failed first.
        conn.exec("ROLLBACK");
        res.error =
            kind + " " + name.toStdString() + ": " + err.message + (err.detail.empty() ? "" : " (" + err.detail + ")");
        return res;
      }
      std::printf("migrate: applied %s %s\n", kind.c_str(), qPrintable(name));
      ++res.applied;
    }
  }
  // Local realtime feed for every table in the publication, then a cache reload. A hosted
  // project feeds realtime from its publication itself.
  if (!bootstrapDir.isEmpty() && !conn.exec("SELECT realtime.sync_triggers()", &err)) {
    res.error = "realtime triggers: " + err.message;
    return res;
  }
  // Sent even when no file was new; its result does not affect the outcome.
  conn.exec("NOTIFY pgrst, 'reload schema'");
  res.ok = true;
  return res;
}

}  // namespace kestrio::gateway
