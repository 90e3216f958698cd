#include "app/platform/local_box.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

#include "app/platform/storage_paths.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = "LocalBox";

QHash<QString, std::shared_ptr<LocalBox>>& openBoxes() {
  static QHash<QString, std::shared_ptr<LocalBox>> boxes;
  return boxes;
}

StorageResult ok() { return StorageResult::success(StorageOutcome::ok, {}); }
StorageResult failed(const QString& what) { return StorageResult::failure(StorageOutcome::failed, what.toStdString()); }

// A prepared statement that finalises itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  bool prepared() const { return rc_ == SQLITE_OK; }
  sqlite3_stmt* get() const { return stmt_; }
  void bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

}  // namespace

void resetOpenBoxes() { openBoxes().clear(); }

LocalBox::LocalBox(QString name, QString path, sqlite3* db) : name_(std::move(name)), path_(std::move(path)), db_(db) {}

LocalBox::~LocalBox() {
  if (db_) sqlite3_close_v2(db_);
}

namespace {

bool damagedFile(sqlite3* db) {
  const int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Moves a damaged box file (and its write-ahead log) to "<path>.damaged.<n>"; "" when
// it cannot be moved.
QString setFileAside(const QString& path) {
  QString aside;
  for (int n = 1;; ++n) {
    aside = path + ".damaged." + QString::number(n);
    if (!QFileInfo::exists(aside)) break;
  }
  if (!QFile::rename(path, aside)) return {};
  if (QFileInfo::exists(path + "-wal")) (void)QFile::rename(path + "-wal", aside + "-wal");
  (void)QFile::remove(path + "-shm");
  return aside;
}

}  // namespace

std::shared_ptr<LocalBox> LocalBox::openFile(const QString& path, const QString& name) {
  bool damaged = false;
  auto box = openOnce(path, name, damaged);
  if (!damaged) return box;
  box.reset();
  const QString aside = setFileAside(path);
  if (aside.isEmpty()) {
    loge(kTag, "Box " + name + " is damaged and cannot be moved aside");
    return openOnce(path, name, damaged);
  }
  logw(kTag, "Box " + name + " is damaged", "file kept as " + QFileInfo(aside).fileName() + ", opening a fresh box");
  return openOnce(path, name, damaged);
}

std::shared_ptr<LocalBox> LocalBox::openOnce(const QString& path, const QString& name, bool& damaged) {
  damaged = false;
  sqlite3* db = nullptr;
  const QByteArray file = path.toUtf8();
  int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    loge(kTag, "Cannot open box " + name, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }
  std::shared_ptr<LocalBox> box(new LocalBox(name, path, db));
  if (!db) return box;
  sqlite3_busy_timeout(db, 2000);
  // WAL with full sync: a committed put survives a crash or power loss.
  if (!box->exec("PRAGMA journal_mode=WAL").ok() || !box->exec("PRAGMA synchronous=FULL").ok() ||
      !box->exec("CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)").ok() ||
      !box->loadEntries()) {
    damaged = damagedFile(db);
    sqlite3_close_v2(db);
    box->db_ = nullptr;
    box->entries_.clear();
  }
  return box;
}

StorageResult LocalBox::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const QString message = QString::fromUtf8(error ? error : "unknown error");
    sqlite3_free(error);
    loge(kTag, "Box " + name_ + ": " + QString::fromUtf8(sql), message);
    return failed(message);
  }
  return ok();
}

bool LocalBox::loadEntries() {
  std::vector<std::pair<std::string, std::string>> damaged;
  {
    Statement select(db_, "SELECT key, value FROM entries ORDER BY rowid");
    if (!select.prepared()) return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
      const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
      std::string key = k ? k : "";
      std::string raw = v ? v : "";
      Json value = Json::parse(raw, nullptr, false);
      if (value.is_discarded()) {
        damaged.emplace_back(std::move(key), std::move(raw));
      } else {
        entries_.emplace_back(std::move(key), std::move(value));
      }
    }
    if (rc != SQLITE_DONE) {
      loge(kTag, "Box " + name_ + ": reading failed", QString::fromUtf8(sqlite3_errmsg(db_)));
      return false;
    }
  }
  for (auto& [key, raw] : damaged) {
    std::string aside;
    for (int n = 1;; ++n) {
      aside = key + ".damaged." + std::to_string(n);
      if (!contains(aside)) break;
    }
    logw(kTag, "Box " + name_ + ": value of " + QString::fromStdString(key) + " does not parse",
         "kept as " + QString::fromStdString(aside));
    if (!exec("BEGIN IMMEDIATE").ok()) continue;
    Statement move(db_, "UPDATE entries SET key = ?1, value = ?2 WHERE key = ?3");
    move.bind(1, aside);
    move.bind(2, Json(raw).dump());
    move.bind(3, key);
    if (move.prepared() && sqlite3_step(move.get()) == SQLITE_DONE && exec("COMMIT").ok()) {
      entries_.emplace_back(aside, Json(raw));
    } else {
      (void)exec("ROLLBACK");
    }
  }
  return true;
}

std::optional<Json> LocalBox::get(const std::string& key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return v;
  }
  return std::nullopt;
}

bool LocalBox::contains(const std::string& key) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
}

std::vector<std::string> LocalBox::keys() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

StorageResult LocalBox::putSync(const std::string& key, const Json& value) { return putManySync({{key, value}}); }

StorageResult LocalBox::putManySync(const std::vector<std::pair<std::string, Json>>& values) {
  if (!db_) return failed("Box " + name_ + " is not open");
  std::vector<std::string> texts;
  try {
    for (const auto& v : values) texts.push_back(v.second.dump());
  } catch (const std::exception& e) {
    return failed(QString::fromUtf8(e.what()));
  }
  const bool several = values.size() > 1;
  // One statement in autocommit mode is one transaction; several share one, so a crash
  // leaves all of them or none. With synchronous=FULL it is on disk when the commit returns.
  if (several) {
    if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
  }
  Statement upsert(
      db_, "INSERT INTO entries (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  auto fail = [&](const std::string& key) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    loge(kTag, "Box " + name_ + ": put " + QString::fromStdString(key) + " failed", message);
    if (several) (void)exec("ROLLBACK");
    return failed(message);
  };
  if (!upsert.prepared()) return fail(values.empty() ? std::string() : values.front().first);
  for (std::size_t i = 0; i < values.size(); ++i) {
    sqlite3_reset(upsert.get());
    upsert.bind(1, values[i].first);
    upsert.bind(2, texts[i]);
    if (sqlite3_step(upsert.get()) != SQLITE_DONE) return fail(values[i].first);
  }
  if (several && !exec("COMMIT")) return fail(values.front().first);
  for (const auto& [key, value] : values) {
    auto held = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
    if (held != entries_.end()) held->second = value;
    else entries_.emplace_back(key, value);
  }
  return ok();
}

StorageResult LocalBox::removeSync(const std::string& key) {
  if (!db_) return failed("Box " + name_ + " is not open");
  Statement del(db_, "DELETE FROM entries WHERE key = ?1");
  if (!del.prepared()) return failed(QString::fromUtf8(sqlite3_errmsg(db_)));
  del.bind(1, key);
  if (sqlite3_step(del.get()) != SQLITE_DONE) return failed(QString::fromUtf8(sqlite3_errmsg(db_)));
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; }),
                 entries_.end());
  return ok();
}

StorageResult LocalBox::clearSync() {
  if (!db_) return failed("Box " + name_ + " is not open");
  StorageResult result = exec("DELETE FROM entries");
  if (result.ok()) entries_.clear();
  return result;
}

QCoro::Task<StorageResult> LocalBox::put(std::string key, Json value) { co_return putSync(key, value); }
QCoro::Task<StorageResult> LocalBox::remove(std::string key) { co_return removeSync(key); }
QCoro::Task<StorageResult> LocalBox::clear() { co_return clearSync(); }

std::shared_ptr<LocalBox> box(const QString& name) {
  auto& boxes = openBoxes();
  auto found = boxes.find(name);
  if (found != boxes.end()) return found.value();
  const QString path = documentsFolder() + "/" + pathSafeName(name) + ".box";
  auto opened = LocalBox::openFile(path, name);
  if (opened->isOpen()) boxes.insert(name, opened);
  return opened;
}

}  // namespace kestrio
