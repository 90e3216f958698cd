/*
 * Keeps a box of JSON values twice: as an ordered list in memory, which answers the reads, and as
 * rows of a SQLite file. The sync calls commit to the file and then change memory; writeLater()
 * changes memory at once, queues the change under a ticket and leaves the commit to a writer
 * thread. A sync put or remove takes the waiting queue into its own transaction, so the file gets
 * changes in the order they were made. writeMutex_ covers a write's transaction, queueMutex_ the
 * queue and tickets, and where both are held writeMutex_ comes first.
 */
#include "app/platform/local_box.h"

#include <sqlite3.h>

#include <QCoreApplication>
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

// The table's shared_ptr keeps a box open between uses, until resetOpenBoxes() drops it.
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
  // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
  // Parameters count from 1.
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
  // The writer returns only when stopping_ is set and no ticket waits, so the join lasts until the
  // queued changes have been tried. It has to end before the handle is closed, because commit()
  // uses db_.
  if (writer_.joinable()) {
    {
      std::lock_guard queue(queueMutex_);
      stopping_ = true;
    }
    queueChanged_.notify_all();
    writer_.join();
  }
  if (db_) sqlite3_close_v2(db_);
}

namespace {

bool damagedFile(sqlite3* db) {
  // An extended code keeps its primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779
  // & 0xff is 11, SQLITE_CORRUPT.
  const int code = sqlite3_errcode(db) & 0xff;
  return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Moves a damaged box file (and its write-ahead log) to "<path>.damaged.<n>"; "" when
// it cannot be moved.
QString setFileAside(const QString& path) {
  QString aside;
  // Earlier damaged copies are kept: with ".damaged.1" already there, this one becomes
  // ".damaged.2".
  for (int n = 1;; ++n) {
    aside = path + ".damaged." + QString::number(n);
    if (!QFileInfo::exists(aside)) break;
  }
  if (!QFile::rename(path, aside)) return {};
  // The log can hold committed pages the box file lacks, so it moves along under the name SQLite
  // expects beside the renamed file. Left behind, it would lie next to the fresh box.
  if (QFileInfo::exists(path + "-wal")) (void)QFile::rename(path + "-wal", aside + "-wal");
  (void)QFile::remove(path + "-shm");
  return aside;
}

}  // namespace

// Opens at most twice. Only a file SQLite calls damaged is moved aside; after other failures the
// file is left alone and the closed box is returned, so callers check isOpen() rather than for
// null.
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
  // FULLMUTEX serialises calls on this one connection, which the writer thread shares with the
  // callers.
  int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    loge(kTag, "Cannot open box " + name, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    // SQLite usually hands out a handle even when opening fails, and that one needs closing too.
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
    // The error code is read from the handle, so this comes before the close. Clearing db_ then
    // keeps the destructor from closing it again and makes later writes answer "not open";
    // half-loaded entries are dropped.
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

// Gives false only when the reading itself fails. A value that is not JSON is put on a list and
// rekeyed after the inner scope has finalised the select, so the updates do not run under an open
// read.
bool LocalBox::loadEntries() {
  std::vector<std::pair<std::string, std::string>> damaged;
  {
    // An upsert keeps a row's rowid and a new row gets a higher one, so this restores the order in
    // which keys were first put.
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
        entries_.emplace_back(std::move(key), std::make_shared<const Json>(std::move(value)));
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
    // Wraps the broken text in a JSON string, so that it parses at the next load: {"a": is stored
    // as "{\"a\":".
    move.bind(2, Json(raw).dump());
    move.bind(3, key);
    if (move.prepared() && sqlite3_step(move.get()) == SQLITE_DONE && exec("COMMIT").ok()) {
      // Joins memory only after the commit held. Otherwise the row keeps its old key in the file
      // and is met again at the next load.
      entries_.emplace_back(aside, std::make_shared<const Json>(raw));
    } else {
      (void)exec("ROLLBACK");
    }
  }
  return true;
}

// Reads entries_ without a lock. The writer thread does not touch that list, so reads and writes
// must come from one thread. A stored JSON null comes back as a value; none means the key is
// absent.
std::optional<Json> LocalBox::get(const std::string& key) const {
  for (const auto& [k, v] : entries_) {
    if (k == key) return *v;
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

void LocalBox::forEachWithPrefix(std::string_view prefix,
                                 const std::function<void(const std::string&, const Json&)>& fn) const {
  // A key shorter than the prefix simply compares unequal, and an empty prefix matches all. `fn`
  // must not write to this box, as that would change the list being walked.
  for (const auto& [k, v] : entries_)
    if (std::string_view(k).substr(0, prefix.size()) == prefix) fn(k, *v);
}

StorageResult LocalBox::putSync(const std::string& key, const Json& value) { return putManySync({{key, value}}); }

StorageResult LocalBox::putManySync(const std::vector<std::pair<std::string, Json>>& values) {
  std::vector<BoxChange> changes;
  changes.reserve(values.size());
  for (const auto& [key, value] : values) changes.push_back({key, value});
  return writeSync(std::move(changes));
}

StorageResult LocalBox::removeSync(const std::string& key) { return writeSync({{key, std::nullopt}}); }

StorageResult LocalBox::clearSync() {
  if (!db_) return failed("Box " + name_ + " is not open");
  // Waits out a batch the writer is committing, so its rows are deleted too instead of landing
  // after the clear.
  std::lock_guard write(writeMutex_);
  StorageResult result = exec("DELETE FROM entries");
  if (result.ok()) {
    entries_.clear();
    // What waited for the writer is gone with the rest: its waiters are done.
    std::lock_guard queue(queueMutex_);
    settled(queue_, result);
    queue_ = {};
  }
  queueChanged_.notify_all();
  return result;
}

// Folds changes into one per key: put a=1, put b=2, put a=3 leaves the order a, b with a=3, which
// costs two rows. A null value means delete.
void LocalBox::enqueue(Queue& queue, const std::string& key, Value value) {
  auto held = queue.changes.find(key);
  if (held == queue.changes.end()) {
    queue.order.push_back(key);
    queue.changes.emplace(key, Pending{false, std::move(value)});
    return;
  }
  Pending& p = held->second;
  if (!value) {
    // The delete stays queued even if it cancels a waiting put, because the file may hold an older
    // row of that key.
    p = Pending{false, nullptr};
  } else if (!p.value) {
    // Deleted and put again: the row goes last, as it does in memory.
    p = Pending{true, std::move(value)};
    queue.order.erase(std::find(queue.order.begin(), queue.order.end(), key));
    queue.order.push_back(key);
  } else {
    // deleteFirst is left as it was: after delete, put 1, put 2 the old row must still go first.
    p.value = std::move(value);
  }
}

// An overwritten key keeps its place and a new one goes last. The displaced value is returned so
// that writeLater() can leave freeing it to the writer thread.
LocalBox::Value LocalBox::applyInMemory(const std::string& key, const Value& value) {
  auto held = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == key; });
  Value replaced;
  if (!value) {
    if (held != entries_.end()) {
      replaced = std::move(held->second);
      entries_.erase(held);
    }
  } else if (held != entries_.end()) {
    replaced = std::exchange(held->second, value);
  } else {
    entries_.emplace_back(key, value);
  }
  return replaced;
}

// Call with writeMutex_ held. Writes the queue and then `more` in one transaction and alters
// neither the queue nor memory, so the caller can put the same queue back after a failure.
StorageResult LocalBox::commit(const Queue& queue,
                               const std::vector<std::pair<std::string, std::optional<std::string>>>& more) {
  // Every row's text, the queue's first: a text that cannot be made writes nothing.
  std::vector<std::pair<const std::string*, std::optional<std::string>>> rows;
  std::vector<bool> deleteFirst;
  try {
    for (const auto& key : queue.order) {
      const Pending& p = queue.changes.at(key);
      rows.emplace_back(&key, p.value ? std::optional<std::string>(p.value->dump()) : std::nullopt);
      deleteFirst.push_back(p.deleteFirst);
    }
  } catch (const std::exception& e) {
    return failed(QString::fromUtf8(e.what()));
  }
  for (const auto& [key, text] : more) {
    rows.emplace_back(&key, text);
    deleteFirst.push_back(false);
  }
  if (rows.empty()) return ok();
  // IMMEDIATE takes the write lock up front, so a wait for another connection happens here and not
  // between rows.
  if (auto begun = exec("BEGIN IMMEDIATE"); !begun) return begun;
  // DO UPDATE keeps the existing rowid; INSERT OR REPLACE would make a new row and move the key to
  // the end at the next load.
  Statement upsert(
      db_, "INSERT INTO entries (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  Statement del(db_, "DELETE FROM entries WHERE key = ?1");
  auto fail = [&](const std::string& key) {
    // Copied before the rollback, which would replace the connection's message.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    (void)exec("ROLLBACK");
    return failed("put " + QString::fromStdString(key) + " failed: " + message);
  };
  if (!upsert.prepared() || !del.prepared()) return fail(*rows.front().first);
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string& key = *rows[i].first;
    const auto& text = rows[i].second;
    // A key deleted and put again is a new row: it goes last, as it does in memory.
    if (!text || deleteFirst[i]) {
      sqlite3_reset(del.get());
      del.bind(1, key);
      if (sqlite3_step(del.get()) != SQLITE_DONE) return fail(key);
    }
    if (!text) {
      bytes += key.size();
      continue;
    }
    // A statement that has been stepped accepts new bindings only after a reset.
    sqlite3_reset(upsert.get());
    upsert.bind(1, key);
    upsert.bind(2, *text);
    if (sqlite3_step(upsert.get()) != SQLITE_DONE) return fail(key);
    bytes += key.size() + text->size();
  }
  // With synchronous=FULL it is on disk when the commit returns.
  if (!exec("COMMIT")) return fail(*rows.front().first);
  // Counted after the commit, so a batch rolled back does not show in writeStats(). Key "ab" with
  // the value 12 adds four bytes.
  rowsWritten_ += rows.size();
  bytesWritten_ += bytes;
  ++commits_;
  return ok();
}

StorageResult LocalBox::writeSync(std::vector<BoxChange> changes) {
  if (!db_) return failed("Box " + name_ + " is not open");
  std::vector<std::pair<std::string, std::optional<std::string>>> texts;
  texts.reserve(changes.size());
  // The texts are made before any lock is taken or the queue touched: dump() throws on invalid
  // UTF-8, and then nothing has changed.
  try {
    for (const auto& c : changes) texts.emplace_back(c.key, c.value ? std::optional(c.value->dump()) : std::nullopt);
  } catch (const std::exception& e) {
    return failed(QString::fromUtf8(e.what()));
  }
  std::lock_guard write(writeMutex_);
  // What waits for the writer goes first, so no older value lands after this one.
  Queue earlier;
  {
    std::lock_guard queue(queueMutex_);
    std::swap(earlier, queue_);
  }
  StorageResult result = commit(earlier, texts);
  {
    std::lock_guard queue(queueMutex_);
    // After a failure the earlier tickets stay open, since their changes go back to the queue
    // below.
    if (result) settled(earlier, result);
  }
  queueChanged_.notify_all();
  if (!result) {
    loge(kTag, "Box " + name_ + ": write failed", QString::fromStdString(result.message()));
    // The earlier changes wait for the writer again, ahead of any newer ones.
    std::lock_guard queue(queueMutex_);
    for (const auto& key : queue_.order) enqueue(earlier, key, queue_.changes.at(key).value);
    // Joins the ticket ranges: earlier 3 to 5 and newer 6 to 7 become 3 to 7.
    if (queue_.lastTicket) {
      if (!earlier.firstTicket) earlier.firstTicket = queue_.firstTicket;
      earlier.lastTicket = queue_.lastTicket;
    }
    std::swap(earlier, queue_);
    return result;
  }
  // Memory follows the commit, so after a failed write reads still give the old value.
  for (auto& c : changes)
    applyInMemory(c.key, c.value ? std::make_shared<const Json>(std::move(*c.value)) : Value());
  return result;
}

// Returns a ticket for waitFor(), or 0 when the box is not open. Reads see the new values on
// return, before the file has them. `release` takes values the caller is done with, to be freed
// with the batch.
std::uint64_t LocalBox::writeLater(std::vector<BoxChange> changes, std::vector<Json> release) {
  if (!db_) return 0;
  std::lock_guard queue(queueMutex_);
  const std::uint64_t ticket = ++nextTicket_;
  if (!queue_.firstTicket) queue_.firstTicket = ticket;
  queue_.lastTicket = ticket;
  for (auto& c : changes) {
    // Memory and queue share one constant value, so the writer can turn it into text while the
    // caller reads it.
    Value value = c.value ? std::make_shared<const Json>(std::move(*c.value)) : Value();
    if (Value replaced = applyInMemory(c.key, value)) queue_.retired.push_back(std::move(replaced));
    enqueue(queue_, c.key, std::move(value));
  }
  for (Json& r : release) queue_.retired.push_back(std::make_shared<const Json>(std::move(r)));
  // The thread starts with the first later write; a box written only by sync calls has none.
  if (!writer_.joinable()) writer_ = std::thread([this] { writerLoop(); });
  queueChanged_.notify_all();
  return ticket;
}

// Call with queueMutex_ held. An empty range means that a sync write or a clear took the queue
// between the writer's wake-up and its swap, and has dealt with those tickets itself.
void LocalBox::settled(const Queue& queue, const StorageResult& result) {
  if (!queue.lastTicket) return;
  doneTicket_ = std::max(doneTicket_, queue.lastTicket);
  if (result) return;
  failed_.push_back({queue.firstTicket, queue.lastTicket, result.message()});
  // Only the latest 16 failures are remembered, so a ticket's result should be asked for soon
  // after the write.
  if (failed_.size() > 16) failed_.erase(failed_.begin());
}

// Blocks until the ticket's batch is done. A batch is one transaction and shares one result: if
// tickets 4 to 6 failed together, asking for 5 reports that failure.
StorageResult LocalBox::waitFor(std::uint64_t ticket) {
  if (!db_ || ticket == 0) return failed("Box " + name_ + " is not open");
  std::unique_lock queue(queueMutex_);
  queueChanged_.wait(queue, [&] { return doneTicket_ >= ticket; });
  for (const auto& f : failed_)
    if (ticket >= f.from && ticket <= f.to) return failed(QString::fromStdString(f.message));
  return ok();
}

void LocalBox::writerLoop() {
  std::unique_lock queue(queueMutex_);
  for (;;) {
    queueChanged_.wait(queue, [this] { return stopping_ || queue_.lastTicket; });
    if (!queue_.lastTicket) return;  // stopping, nothing left
    // Let go before writeMutex_ is taken, to keep the lock order of the sync writes; the reverse
    // order could deadlock with them.
    queue.unlock();
    StorageResult result = StorageResult::success(StorageOutcome::ok, {});
    Queue batch;
    {
      std::lock_guard write(writeMutex_);
      {
        std::lock_guard again(queueMutex_);
        std::swap(batch, queue_);
        // Set under the same lock as the swap, so flush() cannot find the queue empty and miss the
        // batch in hand.
        writing_ = true;
      }
      result = commit(batch, {});
    }
    // Out of every lock: the screen's thread may write or wait meanwhile.
    batch.retired.clear();
    batch.changes.clear();
    if (!result) {
      // Logged from the screen's thread, where the log's file sink lives.
      const QString what = "Box " + name_ + ": a later write failed";
      const QString detail = QString::fromStdString(result.message());
      if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [what, detail] { loge(kTag, what, detail); }, Qt::QueuedConnection);
    }
    queue.lock();
    writing_ = false;
    // Needs just the batch's ticket range, which the clearing above left in place.
    settled(batch, result);
    queueChanged_.notify_all();
  }
}

// Returns when nothing is queued and the writer holds no batch. It reports no failures; waitFor()
// does that.
void LocalBox::flush() {
  std::unique_lock queue(queueMutex_);
  queueChanged_.wait(queue, [this] { return !queue_.lastTicket && !writing_; });
}

BoxWriteStats LocalBox::writeStats() const { return {rowsWritten_.load(), bytesWritten_.load(), commits_.load()}; }

// These tasks do the whole write on the calling thread without suspending, so awaiting them does
// not move the disk work elsewhere.
QCoro::Task<StorageResult> LocalBox::put(std::string key, Json value) { co_return putSync(key, value); }
QCoro::Task<StorageResult> LocalBox::remove(std::string key) { co_return removeSync(key); }
QCoro::Task<StorageResult> LocalBox::clear() { co_return clearSync(); }

std::shared_ptr<LocalBox> box(const QString& name) {
  auto& boxes = openBoxes();
  auto found = boxes.find(name);
  if (found != boxes.end()) return found.value();
  const QString path = documentsFolder() + "/" + pathSafeName(name) + ".box";
  auto opened = LocalBox::openFile(path, name);
  // A box that failed to open is returned but not kept, so the next call for that name tries the
  // file again.
  if (opened->isOpen()) boxes.insert(name, opened);
  return opened;
}

}  // namespace kestrio
