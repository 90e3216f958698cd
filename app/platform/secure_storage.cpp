/*
 * Keeps secrets by key in the system keyring, or in a JSON file readable only by its owner. The
 * first call of secureStorage() picks the backend and keeps it until a reset. The keyring backend
 * carries its own file store and hands operations to it once a keyring job fails with anything but
 * a missing entry. Since the keyring code here works key by key, the names written are also
 * indexed in the preferences, which lets removeAll find them.
 */
#include "app/platform/secure_storage.h"

#include <qt6keychain/keychain.h>

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <memory>

#include "app/platform/preferences.h"
#include "app/platform/storage_paths.h"
#include "app/utils/log.h"
#include "kestrio/json.h"

namespace kestrio {
namespace {

const QString kSecureStorageTag = "SecureStorage";
const QString kService = "Kestrio";
// Names (never values) of the keys written to the keyring, so removeAll can find them.
const QString kKeyIndex = "secure_storage_keys";

// Holds nothing in memory: each operation reads the whole JSON object from disk, and a change
// writes the whole object back.
class FileSecureStorage final : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    const Json all = load();
    auto it = all.find(key.toStdString());
    if (it == all.end() || !it->is_string()) co_return std::nullopt;
    co_return QString::fromStdString(it->get<std::string>());
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    Json all = load();
    all[key.toStdString()] = value.toStdString();
    co_return save(all);
  }
  QCoro::Task<bool> remove(QString key) override {
    Json all = load();
    // Erasing a key that is not there does nothing, so removing an unknown key succeeds as long as
    // the file can be saved.
    all.erase(key.toStdString());
    co_return save(all);
  }
  QCoro::Task<bool> removeAll() override { co_return save(Json::object()); }
  QString backendName() const override { return "file"; }

 private:
  static QString folder() { return documentsFolder() + "/kestrio_secure"; }
  static QString file() { return folder() + "/secure_store.json"; }

  // A file that cannot be opened, such as one not yet created, counts as an empty store without a
  // log line.
  Json load() const {
    QFile f(file());
    if (!f.open(QIODevice::ReadOnly)) return Json::object();
    // With exceptions off, a parse error gives a discarded value, which is no object, so broken
    // text and valid JSON of another kind both take the branch below.
    Json all = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!all.is_object()) {
      logw(kSecureStorageTag, "Secure file store does not parse; starting empty");
      return Json::object();
    }
    return all;
  }

  bool save(const Json& all) const {
    if (!QDir().mkpath(folder())) return false;
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // the previous store as it was.
    QSaveFile f(file());
    if (!f.open(QIODevice::WriteOnly)) {
      loge(kSecureStorageTag, "Cannot write the secure file store", f.errorString());
      return false;
    }
    // Set before the content is written, so the secrets do not sit in a temporary file with wider
    // permissions.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QByteArray::fromStdString(all.dump()));
    // An earlier write error also makes commit fail, so this one check covers the write above.
    if (!f.commit()) {
      loge(kSecureStorageTag, "Cannot write the secure file store", f.errorString());
      return false;
    }
    QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
  }
};

// The keyring; falls back to the file store for good once the keyring says it has no
// backend.
class KeychainSecureStorage final : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    if (!fallbackActive_) {
      auto job = std::make_unique<QKeychain::ReadPasswordJob>(kService);
      // The unique_ptr owns the job and its result is read after it finishes; if the job also
      // deleted itself, it would be freed twice.
      job->setAutoDelete(false);
      job->setKey(key);
      job->start();
      co_await qCoro(job.get(), &QKeychain::Job::finished);
      if (job->error() == QKeychain::NoError) co_return job->textData();
      // A missing entry is a normal answer from a working keyring, so it does not trigger the
      // fallback.
      if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
      if (!switchToFile(job->errorString())) co_return std::nullopt;
    }
    co_return co_await file_.read(key);
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    if (!fallbackActive_) {
      auto job = std::make_unique<QKeychain::WritePasswordJob>(kService);
      job->setAutoDelete(false);
      job->setKey(key);
      job->setTextData(value);
      job->start();
      co_await qCoro(job.get(), &QKeychain::Job::finished);
      if (job->error() == QKeychain::NoError) {
        // The name enters the index only after the keyring has accepted the value.
        remember(key, true);
        co_return true;
      }
      if (!switchToFile(job->errorString())) co_return false;
    }
    co_return co_await file_.write(key, value);
  }
  QCoro::Task<bool> remove(QString key) override {
    if (!fallbackActive_) {
      auto job = std::make_unique<QKeychain::DeletePasswordJob>(kService);
      job->setAutoDelete(false);
      job->setKey(key);
      job->start();
      co_await qCoro(job.get(), &QKeychain::Job::finished);
      // An entry that was already gone counts as removed, and its name leaves the index too.
      if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) {
        remember(key, false);
        co_return true;
      }
      if (!switchToFile(job->errorString())) co_return false;
    }
    co_return co_await file_.remove(key);
  }
  QCoro::Task<bool> removeAll() override {
    bool allGone = true;
    if (!fallbackActive_) {
      // The loop needs its own copy of the list, because each successful keyring remove rewrites
      // the stored index.
      const QStringList keys = preferences().getString(kKeyIndex).value_or(QString()).split('\n', Qt::SkipEmptyParts);
      // The await stands before the &&, so one failed key does not keep the remaining ones from
      // being tried.
      for (const QString& key : keys) allGone = (co_await remove(key)) && allGone;
    }
    // Values written while the keyring was away live in the file store.
    allGone = (co_await file_.removeAll()) && allGone;
    co_return allGone;
  }
  QString backendName() const override { return fallbackActive_ ? "file" : "keychain"; }

 private:
  // Returns true so that the caller goes on and repeats its operation on the file store.
  bool switchToFile(const QString& why) {
    logw(kSecureStorageTag, "Keyring unavailable, using the owner-only file store", why);
    fallbackActive_ = true;
    return true;
  }
  void remember(const QString& key, bool present) {
    QStringList keys = preferences().getString(kKeyIndex).value_or(QString()).split('\n', Qt::SkipEmptyParts);
    // Dropping the name first keeps the index free of duplicates: with "a" and "b" stored,
    // remembering "a" again gives "b", "a".
    keys.removeAll(key);
    if (present) keys.append(key);
    preferences().setString(kKeyIndex, keys.join('\n'));
  }

  // Not cleared within this object; only a new one, made after resetSecureStorage, tries the
  // keyring again.
  bool fallbackActive_ = false;
  FileSecureStorage file_;
};

std::unique_ptr<SecureStorage>& secureStorageCurrent() {
  static std::unique_ptr<SecureStorage> storage;
  return storage;
}
bool& fileOnly() {
  static bool only = false;
  return only;
}

}  // namespace

// Destroys the current backend, so references from secureStorage() end here. The flag holds for
// every later choice until the next reset.
void resetSecureStorage(bool fileStoreOnly) {
  secureStorageCurrent().reset();
  fileOnly() = fileStoreOnly;
}

SecureStorage& secureStorage() {
  if (!secureStorageCurrent()) {
    // Without a session bus no keyring can answer; asking would only wait for a timeout.
    const bool noBus = qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
    if (fileOnly() || noBus) {
      secureStorageCurrent() = std::make_unique<FileSecureStorage>();
    } else {
      secureStorageCurrent() = std::make_unique<KeychainSecureStorage>();
    }
  }
  return *secureStorageCurrent();
}

}  // namespace kestrio
