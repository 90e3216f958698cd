#include "app/shell/secure_session_store.h"

#include "app/utils/log.h"

#include "app/platform/secure_storage.h"

namespace kestrio {

QString SecureSessionStore::storageKey(const QString& key) { return QStringLiteral("supabase.auth.") + key; }

// Values are stored base64-encoded: the storage holds texts, the client hands bytes.
QCoro::Task<std::optional<QByteArray>> SecureSessionStore::load(QString key) {
  const std::optional<QString> stored = co_await storage_.read(storageKey(key));
  if (!stored) co_return std::nullopt;
  co_return QByteArray::fromBase64(stored->toLatin1());
}

QCoro::Task<bool> SecureSessionStore::save(QString key, QByteArray value) {
  co_return co_await storage_.write(storageKey(key), QString::fromLatin1(value.toBase64()));
}

QCoro::Task<void> SecureSessionStore::clear(QString key) {
  // A session left in the store after sign-out would sign the next start in again.
  const bool removed = co_await storage_.remove(storageKey(key));
  if (!removed)
    logw(QStringLiteral("SecureSessionStore"), QStringLiteral("Could not remove the kept session %1").arg(key));
}

}  // namespace kestrio
