/*
 * Reads settings rows from JSON into typed lists, turns a setting into the text and icon that
 * stand for it, and edits the Magensa credentials that one store setting keeps as JSON text.
 * Reading is all or nothing: the first bad row fails the list with a message. The credentials go
 * through MagensaCredentials: parse the stored value, choose, add, replace or remove records, then
 * encode the result back to text. Adding and removing records also moves activeId where needed,
 * and changed goes true once an edit has been made.
 */
#include "app/domain/console/console_settings.h"

#include <QDateTime>

namespace kestrio {
namespace {

using PlatformRows = Result<SettingRead, std::vector<PlatformSetting>>;
using StoreRows = Result<SettingRead, std::vector<OrgStoreSetting>>;

QString consoleSettingsText(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

bool consoleSettingsIsText(const Json& row, const char* key) { return row.contains(key) && row.at(key).is_string(); }

// Absent or null gives `fallback`; a text its value; anything else fails.
std::optional<QString> consoleSettingsOptionalText(const Json& row, const char* key, bool& bad) {
  if (!row.contains(key) || row.at(key).is_null()) return std::nullopt;
  if (!row.at(key).is_string()) {
    // Raised but never cleared, so one flag can serve several fields of a row and be read after
    // the last.
    bad = true;
    return std::nullopt;
  }
  return consoleSettingsText(row.at(key));
}

QDateTime consoleSettingsParseTime(const std::string& text) {
  return QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
}

// updated_at may be absent or null; when present it must read as a date-time.
bool consoleSettingsTimeReads(const Json& row) {
  if (!row.contains("updated_at") || row.at("updated_at").is_null()) return true;
  return row.at("updated_at").is_string() && consoleSettingsParseTime(row.at("updated_at").get<std::string>()).isValid();
}

}  // namespace

PlatformRows platformSettingsFromRows(const Json& rows) {
  std::vector<PlatformSetting> out;
  if (rows.is_null()) return PlatformRows::success(SettingRead::ok, out);
  if (!rows.is_array()) return PlatformRows::failure(SettingRead::invalid, "settings are not a list");
  for (const Json& row : rows) {
    // Returning here drops the rows already read, so a caller never gets half a list.
    if (!row.is_object() || !consoleSettingsIsText(row, "id") || !consoleSettingsIsText(row, "label"))
      return PlatformRows::failure(SettingRead::invalid, "setting without a text id or label");
    bool bad = false;
    PlatformSetting s;
    s.id = consoleSettingsText(row.at("id"));
    s.label = consoleSettingsText(row.at("label"));
    s.description = consoleSettingsOptionalText(row, "description", bad);
    s.value = consoleSettingsOptionalText(row, "value", bad).value_or(QString());
    s.valueType = consoleSettingsOptionalText(row, "value_type", bad).value_or(QStringLiteral("text"));
    if (row.contains("is_sensitive") && !row.at("is_sensitive").is_null()) {
      if (!row.at("is_sensitive").is_boolean())
        return PlatformRows::failure(SettingRead::invalid, "is_sensitive of " + s.id.toStdString() + " is no boolean");
      s.isSensitive = row.at("is_sensitive").get<bool>();
    }
    // Gathers the outcome of the three optional reads above; the fallbacks they left in s are
    // discarded with it.
    if (bad) return PlatformRows::failure(SettingRead::invalid, "setting " + s.id.toStdString() + " has a non-text field");
    if (!consoleSettingsTimeReads(row))
      return PlatformRows::failure(SettingRead::invalid, "updated_at of " + s.id.toStdString() + " is no date-time");
    out.push_back(std::move(s));
  }
  return PlatformRows::success(SettingRead::ok, std::move(out));
}

StoreRows orgStoreSettingsFromRows(const Json& rows) {
  std::vector<OrgStoreSetting> out;
  if (rows.is_null()) return StoreRows::success(SettingRead::ok, out);
  if (!rows.is_array()) return StoreRows::failure(SettingRead::invalid, "settings are not a list");
  for (const Json& row : rows) {
    if (!row.is_object() || !consoleSettingsIsText(row, "id") || !consoleSettingsIsText(row, "label") ||
        !consoleSettingsIsText(row, "store_id"))
      return StoreRows::failure(SettingRead::invalid, "setting without a text id, label or store_id");
    bool bad = false;
    OrgStoreSetting s;
    s.id = consoleSettingsText(row.at("id"));
    s.label = consoleSettingsText(row.at("label"));
    s.description = consoleSettingsOptionalText(row, "description", bad);
    s.value = consoleSettingsOptionalText(row, "value", bad).value_or(QString());
    s.valueType = consoleSettingsOptionalText(row, "value_type", bad).value_or(QStringLiteral("text"));
    // Options are read leniently, unlike the text fields: something other than a list is ignored
    // and entries that are not maps are left out, so [{"value":"a"}, 3] keeps one option.
    if (row.contains("options") && row.at("options").is_array()) {
      std::vector<Json> options;
      for (const Json& option : row.at("options")) {
        if (!option.is_object()) continue;
        Json copy = Json::object();
        for (auto it = option.begin(); it != option.end(); ++it) copy[it.key()] = it.value();
        options.push_back(std::move(copy));
      }
      s.options = std::move(options);
    }
    if (bad) return StoreRows::failure(SettingRead::invalid, "setting " + s.id.toStdString() + " has a non-text field");
    if (!consoleSettingsTimeReads(row))
      return StoreRows::failure(SettingRead::invalid, "updated_at of " + s.id.toStdString() + " is no date-time");
    out.push_back(std::move(s));
  }
  return StoreRows::success(SettingRead::ok, std::move(out));
}

QString platformValueLine(const PlatformSetting& setting) {
  if (setting.value.isEmpty()) return QStringLiteral("(not set)");
  // Eight bullets whatever the value, so its length does not show either.
  if (setting.isSensitive) return QString(8, QChar(0x2022));
  return setting.value;
}

bool platformValueMultiline(const QString& valueType) {
  return valueType == u"json" || valueType == u"pem";
}

bool platformEditHidden(const PlatformSetting& setting) {
  return setting.isSensitive && !platformValueMultiline(setting.valueType);
}

QString storeValueLine(const OrgStoreSetting& setting) {
  if (setting.value.isEmpty()) return QStringLiteral("(not set)");
  // Tested by id ahead of the type: the value is JSON whose records hold passwords, and the
  // summary leaves those out.
  if (setting.id == u"magensa_credentials") return magensaSummary(setting.value);
  // Only the exact text "true" reads as Yes; "TRUE" or "1" gives No.
  if (setting.valueType == u"boolean") return setting.value == u"true" ? QStringLiteral("Yes") : QStringLiteral("No");
  return setting.value;
}

SettingIcon storeSettingIcon(const OrgStoreSetting& setting) {
  // Ids win over types: codepay_merchant_no is of type text by default, yet gets the payment icon.
  if (setting.id == u"magensa_credentials") return SettingIcon::creditCard;
  if (setting.id.startsWith(u"codepay")) return SettingIcon::payment;
  if (setting.valueType == u"boolean")
    return setting.value == u"true" ? SettingIcon::switchOn : SettingIcon::switchOff;
  if (setting.valueType == u"number") return SettingIcon::numbers;
  if (setting.valueType == u"json") return SettingIcon::dataObject;
  if (setting.valueType == u"select") return SettingIcon::list;
  return SettingIcon::textField;
}

const std::vector<DefaultStoreSetting>& defaultStoreSettings() {
  // Built once. Values are kept as text whatever their type, so the credentials default is a JSON
  // string with no records and no active id.
  static const std::vector<DefaultStoreSetting> table = [] {
    Json gateways = Json::array();
    Json codepay = Json::object();
    codepay["value"] = "codepay";
    codepay["label"] = "CodePay Hosted Checkout";
    Json magensa = Json::object();
    magensa["value"] = "magensa";
    magensa["label"] = "Magensa";
    gateways.push_back(codepay);
    gateways.push_back(magensa);
    return std::vector<DefaultStoreSetting>{
        {QStringLiteral("payment_gateway"), QStringLiteral("Payment Gateway"),
         QStringLiteral("Payment gateway for hosted credit card checkout"), QStringLiteral("select"), gateways,
         QStringLiteral("magensa")},
        {QStringLiteral("magensa_credentials"), QStringLiteral("Magensa Gateway Credentials"),
         QStringLiteral("Magensa payment gateway credentials for this store"), QStringLiteral("json"), Json(),
         QStringLiteral(R"({"active_id":null,"records":[]})")},
        {QStringLiteral("codepay_merchant_no"), QStringLiteral("CodePay Merchant No."),
         QStringLiteral("CodePay merchant number for this store"), QStringLiteral("text"), Json(), QString()},
        {QStringLiteral("codepay_store_no"), QStringLiteral("CodePay Store No."),
         QStringLiteral("CodePay store number for this store"), QStringLiteral("text"), Json(), QString()},
    };
  }();
  return table;
}

std::vector<DefaultStoreSetting> missingDefaultSettings(const std::vector<OrgStoreSetting>& present) {
  std::vector<DefaultStoreSetting> missing;
  for (const DefaultStoreSetting& d : defaultStoreSettings()) {
    bool found = false;
    // Only the id counts, so a stored setting with an empty value or another label is still
    // present. With payment_gateway alone stored, the other three come back in table order.
    for (const OrgStoreSetting& s : present) found = found || s.id == d.id;
    if (!found) missing.push_back(d);
  }
  return missing;
}

QString magensaSummary(const QString& value) {
  const Json doc = Json::parse(value.toStdString(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return QStringLiteral("(invalid)");
  // A missing records key reads as no credentials, while a records key holding null or anything
  // else but a list is invalid.
  const Json records = doc.contains("records") ? doc.at("records") : Json::array();
  if (!records.is_array()) return QStringLiteral("(invalid)");
  if (records.empty()) return QStringLiteral("(no credentials configured)");
  const QString none = QStringLiteral("%1 record(s), none active").arg(records.size());
  const Json active = doc.contains("active_id") ? doc.at("active_id") : Json();
  if (active.is_null()) return none;
  for (const Json& record : records) {
    // Compared as JSON values, so an active_id of "1" does not match a record id of 1. An id that
    // matches no record ends at the none-active text.
    if (!record.is_object() || !record.contains("id") || record.at("id") != active) continue;
    auto text = [&record](const char* key, const char* fallback) {
      return record.contains(key) && record.at(key).is_string() ? consoleSettingsText(record.at(key))
                                                                : QString::fromLatin1(fallback);
    };
    // Both texts go into one arg call, so a "%2" inside a processor name is not taken for a place
    // marker.
    return QStringLiteral("%1 (%2)").arg(text("processor_name", "Unknown"), text("username", ""));
  }
  return none;
}

const char* const kMagensaProcessors[4] = {"TSYS - Production", "TSYS - Pilot", "Rapid Connect v3 - Pilot",
                                           "Rapid Connect v3 - Production"};

// Unreadable text gives the same object as a fresh one, with changed untouched, and a field of the
// wrong type is left at its default.
MagensaCredentials MagensaCredentials::parse(const QString& value) {
  MagensaCredentials out;
  const Json doc = Json::parse(value.toStdString(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return out;
  if (doc.contains("active_id") && doc.at("active_id").is_string()) out.activeId = doc.at("active_id");
  if (doc.contains("records") && doc.at("records").is_array()) out.records = doc.at("records");
  return out;
}

QString MagensaCredentials::activeIdText() const {
  // add and remove can copy an id of any JSON type into activeId; one that is not text reads as
  // empty here.
  return activeId.is_string() ? consoleSettingsText(activeId) : QString();
}

void MagensaCredentials::choose(const QString& id) {
  // Not checked against the records; an id none of them has makes magensaSummary report none
  // active.
  activeId = id.toStdString();
  changed = true;
}

void MagensaCredentials::add(Json record) {
  records.push_back(std::move(record));
  // A size of 1 after the push means the list was empty, so the first record becomes active if it
  // has an id; later ones leave the choice alone.
  if (records.size() == 1 && records.at(0).contains("id")) activeId = records.at(0).at("id");
  changed = true;
}

void MagensaCredentials::replace(size_t index, Json record) {
  // An index past the end changes nothing and leaves changed as it was.
  if (index >= records.size()) return;
  // activeId stays as it is, so an active record must keep its id to stay active; magensaRecord
  // carries an existing text id over.
  records.at(index) = std::move(record);
  changed = true;
}

void MagensaCredentials::remove(size_t index) {
  if (index >= records.size()) return;
  const bool wasActive = !activeId.is_null() && records.at(index).is_object() && records.at(index).contains("id") &&
                         records.at(index).at("id") == activeId;
  records.erase(records.begin() + static_cast<std::ptrdiff_t>(index));
  if (wasActive) {
    activeId = Json();
    // The first remaining record takes over: with ids a and b and a active, remove(0) makes b
    // active, and a second remove(0) leaves null.
    if (!records.empty() && records.at(0).is_object() && records.at(0).contains("id")) activeId = records.at(0).at("id");
  }
  changed = true;
}

QString MagensaCredentials::encode() const {
  Json doc = Json::object();
  doc["active_id"] = activeId;
  doc["records"] = records;
  return QString::fromStdString(doc.dump());
}

std::optional<Json> magensaRecord(const Json& existing, const QString& username, const QString& password,
                                  const QString& customerCode, const QString& processorName, const QString& newId) {
  if (username.trimmed().isEmpty()) return std::nullopt;
  Json record = Json::object();
  // Editing keeps the record's id, so an activeId pointing at it stays valid; newId is used when
  // existing has no text id.
  if (existing.is_object() && existing.contains("id") && existing.at("id").is_string())
    record["id"] = existing.at("id");
  else
    record["id"] = newId.toStdString();
  record["username"] = username.trimmed().toStdString();
  // Kept exactly as typed, unlike the trimmed fields, since blanks can be part of a password.
  record["password"] = password.toStdString();
  record["customer_code"] = customerCode.trimmed().toStdString();
  record["processor_name"] = processorName.toStdString();
  return record;
}

QString consoleTime(const std::string& isoDateTime) {
  const QDateTime time = consoleSettingsParseTime(isoDateTime);
  if (!time.isValid()) return {};
  // Shown in the machine's own time zone without milliseconds: 03:04:05.678Z reads 05:04:05 two
  // hours ahead of UTC.
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace kestrio
