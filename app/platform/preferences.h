#pragma once
// The station's preferences: small typed values that outlive a restart ("saved_phone",
// "saved_email", "suppress_store_auto_nav", terminal settings). SQLite-backed through
// one local box; never holds secrets (those go to SecureStorage).
#include <QString>
#include <memory>
#include <optional>

namespace kestrio {

class LocalBox;

class Preferences {
 public:
  explicit Preferences(std::shared_ptr<LocalBox> box);

  // A value of another type reads as absent.
  std::optional<QString> getString(const QString& key) const;
  std::optional<int> getInt(const QString& key) const;
  std::optional<bool> getBool(const QString& key) const;
  bool contains(const QString& key) const;

  // Each write is on disk when it returns true.
  bool setString(const QString& key, const QString& value);
  bool setInt(const QString& key, int value);
  bool setBool(const QString& key, bool value);
  bool remove(const QString& key);

 private:
  std::shared_ptr<LocalBox> box_;
};

// The station's preferences in the current storage root.
Preferences& preferences();

}  // namespace kestrio
