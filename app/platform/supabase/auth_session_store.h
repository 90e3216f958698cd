#pragma once
// Where the client keeps its session and PKCE verifier between runs. The values are
// secrets: an implementation keeps them in secure storage, never in the plain
// preferences and never in a log.
#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace kestrio::supabase {

class AuthSessionStore {
 public:
  virtual ~AuthSessionStore() = default;
  // Keys are the client's own fixed names ("session", "code-verifier").
  virtual QCoro::Task<std::optional<QByteArray>> load(QString key) = 0;
  virtual QCoro::Task<bool> save(QString key, QByteArray value) = 0;
  virtual QCoro::Task<void> clear(QString key) = 0;
};

// Kept in memory only: nothing survives the process (tests, guest pages).
class MemorySessionStore final : public AuthSessionStore {
 public:
  QCoro::Task<std::optional<QByteArray>> load(QString key) override;
  QCoro::Task<bool> save(QString key, QByteArray value) override;
  QCoro::Task<void> clear(QString key) override;

 private:
  std::map<QString, QByteArray> values_;
};

// One file per key in a folder only the owner may read (0700 folder, 0600 files),
// each write atomic. The default where no keyring is wired in.
class FileSessionStore final : public AuthSessionStore {
 public:
  explicit FileSessionStore(QString folder);
  QCoro::Task<std::optional<QByteArray>> load(QString key) override;
  QCoro::Task<bool> save(QString key, QByteArray value) override;
  QCoro::Task<void> clear(QString key) override;

  QString filePath(const QString& key) const;

 private:
  QString folder_;
};

}  // namespace kestrio::supabase
