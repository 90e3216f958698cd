#pragma once
// Named key-value boxes, one SQLite file per box in the documents folder. Values are
// JSON. A box keeps its entries in memory, so reads never wait for the disk; every put
// is one durable transaction (WAL, full sync) and is in memory only once it is on disk.
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kestrio/json.h"
#include "kestrio/result.h"

struct sqlite3;

namespace kestrio {

enum class StorageOutcome { ok, failed };
using StorageResult = Result<StorageOutcome, std::monostate>;

class LocalBox {
 public:
  ~LocalBox();
  LocalBox(const LocalBox&) = delete;
  LocalBox& operator=(const LocalBox&) = delete;

  // Opens (creating when missing) the box file at the given path. A value that does not
  // parse is set aside under "<key>.damaged.<n>" as its raw text and logged, so the key
  // reads as absent and nothing stored is lost. A file that is not a sound database is
  // moved aside as "<file>.damaged.<n>", logged, and a fresh box opened in its place.
  // The box is closed only when the file cannot be opened at all.
  static std::shared_ptr<LocalBox> openFile(const QString& path, const QString& name);

  const QString& name() const { return name_; }
  const QString& path() const { return path_; }
  bool isOpen() const { return db_ != nullptr; }

  std::optional<Json> get(const std::string& key) const;
  bool contains(const std::string& key) const;
  // Keys in the order they were first written.
  std::vector<std::string> keys() const;

  StorageResult putSync(const std::string& key, const Json& value);
  // Several keys in one durable transaction: after a crash the box holds all or none.
  StorageResult putManySync(const std::vector<std::pair<std::string, Json>>& values);
  StorageResult removeSync(const std::string& key);
  StorageResult clearSync();

  QCoro::Task<StorageResult> put(std::string key, Json value);
  QCoro::Task<StorageResult> remove(std::string key);
  QCoro::Task<StorageResult> clear();

 private:
  LocalBox(QString name, QString path, sqlite3* db);
  // One attempt; `damaged` tells a corrupt file apart from other failures.
  static std::shared_ptr<LocalBox> openOnce(const QString& path, const QString& name, bool& damaged);
  bool loadEntries();
  StorageResult exec(const char* sql);

  QString name_;
  QString path_;
  sqlite3* db_ = nullptr;
  std::vector<std::pair<std::string, Json>> entries_;  // write order
};

// The box of that name in the documents folder, opened on first use and shared by
// every caller until the storage root changes. The name may be any text: it is made
// safe for a file name ("store_<id>" for a store).
std::shared_ptr<LocalBox> box(const QString& name);

}  // namespace kestrio
