#pragma once
// Named key-value boxes, one SQLite file per box in the documents folder. Values are
// JSON. A box keeps its entries in memory, so reads never wait for the disk; every put
// is one durable transaction (WAL, full sync) and is in memory only once it is on disk.
// Writes that may wait (writeLater) are in memory at once and reach the disk on the
// box's own writer thread, several changes of a key coalesced into one.
#include <QCoro/QCoroTask>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "kestrio/json.h"
#include "kestrio/result.h"

struct sqlite3;

namespace kestrio {

enum class StorageOutcome { ok, failed };
using StorageResult = Result<StorageOutcome, std::monostate>;

// One change of a key: the new value, or none to delete it.
struct BoxChange {
  std::string key;
  std::optional<Json> value;
};

// What the box has committed to its file since it was opened: rows put or deleted and
// the bytes of their keys and values.
struct BoxWriteStats {
  std::uint64_t rows = 0;
  std::uint64_t bytes = 0;
  std::uint64_t commits = 0;
};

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
  // Every entry whose key starts with `prefix`, in key order as keys() gives it.
  void forEachWithPrefix(std::string_view prefix, const std::function<void(const std::string& key, const Json& value)>& fn) const;

  StorageResult putSync(const std::string& key, const Json& value);
  // Several keys in one durable transaction: after a crash the box holds all or none.
  StorageResult putManySync(const std::vector<std::pair<std::string, Json>>& values);
  StorageResult removeSync(const std::string& key);
  StorageResult clearSync();
  // The changes in order, in one durable transaction behind every earlier writeLater.
  // A key deleted and put again goes last in key order, as a new key does.
  StorageResult writeSync(std::vector<BoxChange> changes);
  // The changes are in memory at once and written on the box's writer thread: behind
  // every earlier write, a key's changes since the last commit written as one. The
  // ticket is for waitFor. `release`: the caller's values that the change replaced, freed
  // on the writer thread with the values the box held before (a long order's tree takes a
  // while to free).
  std::uint64_t writeLater(std::vector<BoxChange> changes, std::vector<Json> release = {});
  // Waits until the writeLater of that ticket is committed: the caller can go on with
  // other work while the writer serialises and syncs. Its failure, or the box's.
  StorageResult waitFor(std::uint64_t ticket);
  // Waits until every writeLater so far is committed (or has failed and been logged).
  void flush();
  BoxWriteStats writeStats() const;

  QCoro::Task<StorageResult> put(std::string key, Json value);
  QCoro::Task<StorageResult> remove(std::string key);
  QCoro::Task<StorageResult> clear();

 private:
  LocalBox(QString name, QString path, sqlite3* db);
  // One attempt; `damaged` tells a corrupt file apart from other failures.
  static std::shared_ptr<LocalBox> openOnce(const QString& path, const QString& name, bool& damaged);
  bool loadEntries();
  StorageResult exec(const char* sql);
  using Value = std::shared_ptr<const Json>;
  // A key's change waiting for the writer: delete first (a key that goes last again),
  // then the value, or only the delete.
  struct Pending {
    bool deleteFirst = false;
    Value value;
  };
  struct Queue {
    std::vector<std::string> order;  // the keys by when their rows are written
    std::map<std::string, Pending> changes;
    std::uint64_t firstTicket = 0, lastTicket = 0;  // of the writeLater calls it holds; 0: none
    std::vector<Value> retired;                     // freed by the writer after the commit
  };
  // Under queueMutex_: the queue's tickets are written (or failed with `problem`).
  void settled(const Queue& queue, const StorageResult& result);
  static void enqueue(Queue& queue, const std::string& key, Value value);
  // The value it replaced, if any.
  Value applyInMemory(const std::string& key, const Value& value);
  // Under writeMutex_: the queue's changes and then `more` in one transaction.
  StorageResult commit(const Queue& queue, const std::vector<std::pair<std::string, std::optional<std::string>>>& more);
  void writerLoop();

  QString name_;
  QString path_;
  sqlite3* db_ = nullptr;
  std::vector<std::pair<std::string, Value>> entries_;  // write order

  std::mutex writeMutex_;  // one writer of the file at a time, in the order of the writes
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  Queue queue_;
  bool writing_ = false;
  std::uint64_t nextTicket_ = 0, doneTicket_ = 0;
  struct Failed {
    std::uint64_t from, to;
    std::string message;
  };
  std::vector<Failed> failed_;  // the latest failed batches
  bool stopping_ = false;
  std::thread writer_;
  std::atomic<std::uint64_t> rowsWritten_{0}, bytesWritten_{0}, commits_{0};
};

// The box of that name in the documents folder, opened on first use and shared by
// every caller until the storage root changes. The name may be any text: it is made
// safe for a file name ("store_<id>" for a store).
std::shared_ptr<LocalBox> box(const QString& name);

}  // namespace kestrio
