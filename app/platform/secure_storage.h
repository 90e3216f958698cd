#pragma once
// The station's secure storage: the kept store id ("last_store"), the backend client's
// auth session and other secrets. The system keyring through QtKeychain; where no
// keyring service runs (no session bus, tests, CI) an owner-only file store in the
// documents folder (folder 0700, file 0600).
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace kestrio {

class SecureStorage {
 public:
  virtual ~SecureStorage() = default;
  // None when the key holds nothing or the store cannot be read.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<bool> write(QString key, QString value) = 0;
  virtual QCoro::Task<bool> remove(QString key) = 0;
  // Deletes every value this station has stored.
  virtual QCoro::Task<bool> removeAll() = 0;
  // "keychain" or "file".
  virtual QString backendName() const = 0;
};

// The station's secure storage for the current storage root.
SecureStorage& secureStorage();

}  // namespace kestrio
