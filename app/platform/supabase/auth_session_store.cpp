/*
 * Keeps session values under a key, either in a map or as one file per key. The file store checks
 * the key before it touches the disk, and creates its folder on the first save.
 */
#include "app/platform/supabase/auth_session_store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace kestrio::supabase {
namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Keys are fixed names, but a key never chooses a path outside the folder.
bool isPlainKey(const QString& key) {
  // Neither "." nor "/" is in the set, so "../escape" fails, and "+" refuses an empty key.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
  return plain.match(key).hasMatch();
}

}  // namespace

QCoro::Task<std::optional<QByteArray>> MemorySessionStore::load(QString key) {
  auto it = values_.find(key);
  if (it == values_.end()) co_return std::nullopt;
  co_return QByteArray(it->second);  // a copy, or g++ 12 moves the stored value out
}

QCoro::Task<bool> MemorySessionStore::save(QString key, QByteArray value) {
  values_[key] = std::move(value);
  co_return true;
}

QCoro::Task<void> MemorySessionStore::clear(QString key) {
  values_.erase(key);
  co_return;
}

FileSessionStore::FileSessionStore(QString folder) : folder_(std::move(folder)) {}

QString FileSessionStore::filePath(const QString& key) const { return folder_ + QLatin1Char('/') + key; }

QCoro::Task<std::optional<QByteArray>> FileSessionStore::load(QString key) {
  // A refused key reads like an absent one; the caller sees no difference.
  if (!isPlainKey(key)) co_return std::nullopt;
  QFile file(filePath(key));
  if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
  co_return file.readAll();
}

QCoro::Task<bool> FileSessionStore::save(QString key, QByteArray value) {
  if (!isPlainKey(key)) co_return false;
  QDir dir;
  if (!dir.mkpath(folder_)) co_return false;
  // mkpath also succeeds on an existing folder, so the mode is set again on each save. The owner
  // needs the execute bit to reach files inside.
  QFile::setPermissions(folder_, kOwnerFolder);
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
  // before that leaves the old value readable.
  QSaveFile file(filePath(key));
  if (!file.open(QIODevice::WriteOnly)) co_return false;
  // Restrict the temporary file before the secret is written into it.
  file.setPermissions(kOwnerFile);
  // A short write, as on a full disk, must not be committed over the old value.
  if (file.write(value) != value.size()) {
    file.cancelWriting();
    co_return false;
  }
  co_return file.commit();
}

QCoro::Task<void> FileSessionStore::clear(QString key) {
  if (isPlainKey(key)) QFile::remove(filePath(key));
  co_return;
}

}  // namespace kestrio::supabase
