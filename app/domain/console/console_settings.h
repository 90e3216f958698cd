#pragma once
// Platform settings and a store's organisation settings as the console pages read and
// show them, and the Magensa credentials document those pages edit.
#include <QString>
#include <optional>
#include <vector>

#include "kestrio/json.h"
#include "kestrio/result.h"

namespace kestrio {

enum class SettingRead { ok, invalid };

struct PlatformSetting {
  QString id;
  QString label;
  std::optional<QString> description;
  QString value;
  QString valueType = QStringLiteral("text");
  bool isSensitive = false;
};

struct OrgStoreSetting {
  QString id;
  QString label;
  std::optional<QString> description;
  QString value;
  QString valueType = QStringLiteral("text");
  // Each option a map with text keys; none for a setting without choices.
  std::optional<std::vector<Json>> options;
};

// Every row or none: a row without a text id or label, with a non-boolean
// is_sensitive or an updated_at that is no date-time fails the whole list.
Result<SettingRead, std::vector<PlatformSetting>> platformSettingsFromRows(const Json& rows);
// The same for store rows, which also need a text store_id.
Result<SettingRead, std::vector<OrgStoreSetting>> orgStoreSettingsFromRows(const Json& rows);

// "••••••••" for a sensitive value that is set, else the value or "(not set)".
QString platformValueLine(const PlatformSetting& setting);
// JSON and PEM values are edited over eight monospace lines; every other type on one.
bool platformValueMultiline(const QString& valueType);
// Only sensitive values of one-line types are hidden while edited.
bool platformEditHidden(const PlatformSetting& setting);

// The value line of a store setting card.
QString storeValueLine(const OrgStoreSetting& setting);
enum class SettingIcon { creditCard, payment, switchOn, switchOff, numbers, dataObject, list, textField };
SettingIcon storeSettingIcon(const OrgStoreSetting& setting);

// The settings every store gets on the first visit of its settings page, in order.
struct DefaultStoreSetting {
  QString id;
  QString label;
  QString description;
  QString valueType;
  Json options;  // null or an array of {value, label}
  QString value;
};
const std::vector<DefaultStoreSetting>& defaultStoreSettings();
// The defaults whose id is not among `present`, in table order.
std::vector<DefaultStoreSetting> missingDefaultSettings(const std::vector<OrgStoreSetting>& present);

// The one-line summary of a stored credentials document; never shows a password.
QString magensaSummary(const QString& value);

extern const char* const kMagensaProcessors[4];

// The credentials document while the editor is open.
struct MagensaCredentials {
  Json activeId;                  // null or the active record's id
  Json records = Json::array();  // copies of the stored records, as they are
  bool changed = false;

  // Anything but a JSON object starts empty.
  static MagensaCredentials parse(const QString& value);
  QString activeIdText() const;
  void choose(const QString& id);
  // The first record added becomes active.
  void add(Json record);
  void replace(size_t index, Json record);
  // Removing the active record activates the first remaining one, or none.
  void remove(size_t index);
  // {"active_id":...,"records":[...]} without blanks.
  QString encode() const;
};

// What the record dialog answers on "Save": none when the trimmed user name is
// empty, else a record with id, username, password, customer_code, processor_name in
// that order; a new record takes `newId`.
std::optional<Json> magensaRecord(const Json& existing, const QString& username, const QString& password,
                                  const QString& customerCode, const QString& processorName, const QString& newId);

// Local time as "yyyy-MM-dd HH:mm:ss", the fraction of a second dropped; empty for a
// text that is no date-time.
QString consoleTime(const std::string& isoDateTime);

}  // namespace kestrio
