/*
 * Keeps the entries in a public map, so a test can seed or inspect them directly; none of the
 * coroutines suspends.
 */
#pragma once
// Secure storage held in memory; writes can be made to fail.
#include <QMap>

#include "app/platform/secure_storage.h"

namespace kestrio::testing {

class MemorySecureStorage final : public SecureStorage {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    // Asked first, because value() gives an empty string for a missing key, which would pass for a
    // stored one.
    if (!values.contains(key)) co_return std::nullopt;
    co_return values.value(key);
  }
  QCoro::Task<bool> write(QString key, QString value) override {
    // The old value stays in place; removals ignore this switch.
    if (failWrites) co_return false;
    values[key] = value;
    co_return true;
  }
  QCoro::Task<bool> remove(QString key) override {
    values.remove(key);
    co_return true;
  }
  QCoro::Task<bool> removeAll() override {
    values.clear();
    co_return true;
  }
  QString backendName() const override { return "memory"; }
  QMap<QString, QString> values;
  bool failWrites = false;
};

}  // namespace kestrio::testing
