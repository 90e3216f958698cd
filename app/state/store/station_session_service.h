#pragma once
// The store this station last worked in, kept in secure storage under "last_store" so
// the next start reopens it.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace kestrio {

class SecureStorage;

enum class StationSessionOutcome { ok, storageFailed };

class StationSessionService {
 public:
  static inline const QString kLastStoreKey = QStringLiteral("last_store");

  explicit StationSessionService(SecureStorage& storage) : storage_(storage) {}
  // The process-wide instance over the station's secure storage.
  static StationSessionService& I();

  // False when the storage could not be written.
  QCoro::Task<bool> saveLastStore(QString storeId);
  // None when absent or empty (an empty text counts as no store).
  QCoro::Task<std::optional<QString>> loadLastStore();
  QCoro::Task<bool> clearLastStore();
  // Deletes every value of the application's secure storage.
  QCoro::Task<bool> clearAll();

 private:
  SecureStorage& storage_;
};

}  // namespace kestrio
