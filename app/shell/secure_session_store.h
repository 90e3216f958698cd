#pragma once
// The backend client's session and PKCE verifier, kept in the station's secure storage.
#include "app/platform/supabase/auth_session_store.h"

namespace kestrio {

class SecureStorage;

class SecureSessionStore final : public supabase::AuthSessionStore {
 public:
  explicit SecureSessionStore(SecureStorage& storage) : storage_(storage) {}
  QCoro::Task<std::optional<QByteArray>> load(QString key) override;
  QCoro::Task<bool> save(QString key, QByteArray value) override;
  QCoro::Task<void> clear(QString key) override;

  // "supabase.auth.<key>".
  static QString storageKey(const QString& key);

 private:
  SecureStorage& storage_;
};

}  // namespace kestrio
