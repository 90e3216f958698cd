/*
 * Stores typed values as JSON in one shared box and checks the JSON type on each read. The single
 * instance is built on first use and lives until it is reset; the next call then asks for the box
 * again. Writes go through the box's synchronous calls and pass on whether they succeeded.
 */
#include "app/platform/preferences.h"

#include "app/platform/local_box.h"

namespace kestrio {
namespace {
std::unique_ptr<Preferences>& current() {
  static std::unique_ptr<Preferences> prefs;
  return prefs;
}
}  // namespace

// Destroys the instance, so a reference obtained from preferences() earlier must not be used
// afterwards.
void resetPreferences() { current().reset(); }

Preferences& preferences() {
  if (!current()) current() = std::make_unique<Preferences>(box("kestrio_preferences"));
  return *current();
}

Preferences::Preferences(std::shared_ptr<LocalBox> box) : box_(std::move(box)) {}

std::optional<QString> Preferences::getString(const QString& key) const {
  auto value = box_->get(key.toStdString());
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

// Only a JSON integer counts: a stored 2.0 or "2" reads as absent.
std::optional<int> Preferences::getInt(const QString& key) const {
  auto value = box_->get(key.toStdString());
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<int>();
}

std::optional<bool> Preferences::getBool(const QString& key) const {
  auto value = box_->get(key.toStdString());
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

bool Preferences::contains(const QString& key) const { return box_->contains(key.toStdString()); }

// The text is stored as UTF-8, which getString decodes again.
bool Preferences::setString(const QString& key, const QString& value) {
  return box_->putSync(key.toStdString(), value.toStdString()).ok();
}
bool Preferences::setInt(const QString& key, int value) { return box_->putSync(key.toStdString(), value).ok(); }
bool Preferences::setBool(const QString& key, bool value) { return box_->putSync(key.toStdString(), value).ok(); }
bool Preferences::remove(const QString& key) { return box_->removeSync(key.toStdString()).ok(); }

}  // namespace kestrio
