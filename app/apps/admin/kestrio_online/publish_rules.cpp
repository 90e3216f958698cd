/*
 * Turns stored documents and the dialog's values into the map a settings publish sends, and into
 * the texts shown around it. Earlier settings enter PublishValues through applyRecordSettings,
 * feesProblem judges the edited values, and buildOnlineSettings combines them with the store's
 * data. Building does not run the check, so a caller has to ask feesProblem first. Lookups go
 * through one helper that answers null for a missing key, which lets most readers fall back to a
 * default, while certain wrong types throw std::runtime_error. The functions work from their
 * arguments and keep no results between calls.
 */
#include "app/apps/admin/kestrio_online/publish_rules.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/apps/admin/common/typed_setting.h"
#include "app/domain/orders/guest_order_rules.h"

namespace kestrio::online_admin {
namespace {

// The entry with its "{}" holes filled in order; an argument is not searched again.
QString publishRulesFill(const l10n::AppLocalizations& texts, const char* entry, const QStringList& arguments) {
  const QString pattern = texts.text(QString::fromLatin1(entry));
  QString out;
  qsizetype from = 0;
  for (const QString& argument : arguments) {
    const qsizetype at = pattern.indexOf(QLatin1String("{}"), from);
    // Arguments beyond the last hole are dropped. Holes beyond the last argument stay in the text
    // as "{}", through the final mid call.
    if (at < 0) break;
    out += pattern.mid(from, at - from) + argument;
    // Moves past the two characters of the hole. With the pattern "{} of {}" and the arguments "1"
    // and "3", the first pass adds "1", the second adds " of 3".
    from = at + 2;
  }
  return out + pattern.mid(from);
}

// The result refers either into map or to one shared null, so map must outlive it and must not be
// a temporary. A missing key, a stored null and a map that is no object all look the same to the
// caller.
const Json& publishRulesAt(const Json& map, const char* key) {
  static const Json none;
  if (!map.is_object()) return none;
  const auto found = map.find(key);
  return found == map.end() ? none : *found;
}

// Missing and null give the fallback, but a text such as "true" or a number throws instead of
// being read as a switch.
bool publishRulesSwitch(const Json& settings, const char* key, bool fallback) {
  const Json& value = publishRulesAt(settings, key);
  if (value.is_null()) return fallback;
  if (!value.is_boolean()) throw std::runtime_error(std::string(key) + " is not a boolean");
  return value.get<bool>();
}

// Only missing or null gives the fallback; an empty text is kept as it is. A number becomes its
// text, so 3 reads as "3".
QString publishRulesTextOr(const Json& map, const char* key, const QString& fallback) {
  const Json& value = publishRulesAt(map, key);
  return value.is_null() ? fallback : recordText(value);
}

double publishRulesNumber(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) return QString::fromStdString(value.get<std::string>()).trimmed().toDouble();
  return 0;
}

// A platform setting's text: absent for no reply or no value.
std::optional<QString> publishRulesPlatformValue(const Json& reply) {
  if (reply.is_null()) return std::nullopt;
  if (!reply.is_object()) throw std::runtime_error("platform setting reply is not a map");
  const Json& value = publishRulesAt(reply, "value");
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw std::runtime_error("platform setting value is not text");
  return QString::fromStdString(value.get<std::string>());
}

// A number throws too, so an id stored without quotes stops the reading instead of being
// converted.
std::optional<QString> publishRulesEntryText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw std::runtime_error("store setting value is not text");
  return QString::fromStdString(value.get<std::string>());
}

bool publishRulesFilled(const std::optional<QString>& value) { return value && !value->isEmpty(); }

}  // namespace

// A string comes back without its JSON quotes, null as empty text, and other values in their JSON
// form, so 2.5 gives "2.5".
QString recordText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return {};
  return QString::fromStdString(value.dump());
}

// A missing switch is set to its default here, whereas a missing gallery, icon or cash discount
// leaves what values already held. A switch of the wrong type throws with the fields before it
// already changed, so the values should not be used after a failure.
void applyRecordSettings(PublishValues& values, const Json& settings) {
  if (!settings.is_object()) throw std::runtime_error("settings is not a map");
  values.creditPay = publishRulesSwitch(settings, "credit_pay", true);
  values.cashPay = publishRulesSwitch(settings, "cash_pay", true);
  values.autoConfirm = publishRulesSwitch(settings, "auto_confirm_order", false);
  values.allowCustomerNote = publishRulesSwitch(settings, "allow_customer_note", false);
  values.enableQrScanning = publishRulesSwitch(settings, "enable_qr_scanning", true);
  values.requirePhone = publishRulesSwitch(settings, "require_phone", false);
  values.payBeforeOrder = publishRulesSwitch(settings, "pay_before_order", false);
  values.emailReceipt = publishRulesSwitch(settings, "email_receipt", true);
  values.textReceipt = publishRulesSwitch(settings, "text_receipt", true);
  if (const Json& gallery = publishRulesAt(settings, "store_gallery"); gallery.is_array()) {
    // The stored list replaces the held one, so applying the same settings twice does not double
    // the pictures.
    values.gallery.clear();
    for (const Json& url : gallery) values.gallery.push_back(recordText(url));
  }
  if (const Json& icon = publishRulesAt(settings, "store_icon"); icon.is_string() && !icon.get<std::string>().empty())
    values.icon = QString::fromStdString(icon.get<std::string>());
  values.deliveryFee = publishRulesTextOr(settings, "online_delivery_fee", QStringLiteral("0.00"));
  values.tipPresets = publishRulesTextOr(settings, "tip_presets", QStringLiteral("15,18,20,25"));
  // A list wins even when it is empty, so a store that removed all its fees does not get the older
  // single fee back. Entries that are no objects are dropped.
  if (const Json& fees = publishRulesAt(settings, "online_fees"); fees.is_array()) {
    values.fees = Json::array();
    for (const Json& fee : fees)
      if (fee.is_object()) values.fees.push_back(fee);
  } else {
    // The older single fee becomes the first entry of the list the next publish sends.
    const QString old = publishRulesTextOr(settings, "online_fee", QString());
    // A fee of "2.50" becomes one active "$" entry, while an empty text, "0" and "0.00" add none.
    if (!old.isEmpty() && old != u"0" && old != u"0.00")
      values.fees =
          Json::array({Json{{"name", "Online Fee"}, {"value", old.toStdString()}, {"type", "$"}, {"active", true}}});
  }
  if (const Json& discount = publishRulesAt(settings, "online_cd"); discount.is_object())
    values.cashDiscount = discount;
}

QString businessDayStart(const Json& workflowData) {
  const QString text = publishRulesTextOr(workflowData, "day_start", QString());
  // Missing, null and empty all end up as 04:00.
  return text.isEmpty() ? QStringLiteral("04:00") : text;
}

int prepTimeMins(const Json& scanAndOrderData) { return admin::_get<int>(scanAndOrderData, "prep_time", 30); }

// The result maps each table's id to its name. Nodes of another kind are left out, and so are
// tables whose name is empty or is no text.
Json onlineTableNames(const Json& houseData) {
  Json names = Json::object();
  if (!houseData.is_object()) return names;
  for (const auto& [id, node] : houseData.items()) {
    if (!node.is_object() || node.value("kind", Json()) != Json("TABLE")) continue;
    const Json name = node.value("name", Json());
    if (name.is_string() && !name.get<std::string>().empty()) names[id] = name;
  }
  return names;
}

// The store's texts are sent even when empty, while hours, position, gallery, icon and time zone
// are left out when there is nothing to send. A reader of the map therefore has to expect those
// keys to be missing.
Json buildOnlineSettings(const Json& storeData, const Json& feesData, int prepTime, const PublishValues& values,
                         const QString& siteUrl, const QString& timeZone) {
  const auto text = [&](const char* key) { return publishRulesTextOr(storeData, key, QString()).toStdString(); };
  Json out = Json::object();
  out["store_name"] = text("name");
  out["store_phone"] = text("phone");
  out["store_addr1"] = text("addr1");
  out["store_addr2"] = text("addr2");
  out["store_city"] = text("city");
  out["store_state"] = text("state");
  out["store_zip"] = text("zip");
  // A position is both numbers or none: half of one would put the store elsewhere.
  const std::string lat = text("lat");
  const std::string lng = text("long");
  if (!lat.empty() && !lng.empty()) {
    out["store_lat"] = lat;
    out["store_long"] = lng;
  }
  if (const Json& hours = publishRulesAt(storeData, "hours"); hours.is_object()) out["store_hours"] = hours;
  out["enable_qr_scanning"] = values.enableQrScanning;
  out["require_phone"] = values.requirePhone;
  out["credit_pay"] = values.creditPay;
  out["cash_pay"] = values.cashPay;
  out["pay_before_order"] = values.payBeforeOrder;
  out["auto_confirm_order"] = values.autoConfirm;
  out["prep_time"] = prepTime;
  out["email_receipt"] = values.emailReceipt;
  out["text_receipt"] = values.textReceipt;
  // Guarantees a list for the receiver even if the held fees are something else.
  out["online_fees"] = values.fees.is_array() ? values.fees : Json::array();
  out["online_cd"] = values.cashDiscount;
  out["online_delivery_fee"] = values.deliveryFee.toStdString();
  // The result is kept in a variable because items() only refers to it. These keys are written
  // after the flat delivery fee, so one of the same name would replace the value set above.
  const Json deliveryFees = guest_order::publishedDeliveryFees(feesData);
  for (const auto& [key, value] : deliveryFees.items()) out[key] = value;
  out["tip_presets"] = values.tipPresets.toStdString();
  out["allow_customer_note"] = values.allowCustomerNote;
  if (!values.gallery.empty()) {
    Json gallery = Json::array();
    for (const QString& url : values.gallery) gallery.push_back(url.toStdString());
    out["store_gallery"] = std::move(gallery);
  }
  if (values.icon && !values.icon->isEmpty()) out["store_icon"] = values.icon->toStdString();
  // The default is applied here as well, so the payload has a start of day even when dayStart was
  // never filled.
  out["day_start"] = (values.dayStart.isEmpty() ? QStringLiteral("04:00") : values.dayStart).toStdString();
  out["site_url"] = siteUrl.toStdString();
  // The backend keeps the store's business day, slots and numbers on this clock.
  if (!timeZone.isEmpty()) out["store_timezone"] = timeZone.toStdString();
  return out;
}

// An empty result means the values may be sent. Otherwise it is the message for the first problem
// only, with the fees judged in list order and the delivery fee last.
QString feesProblem(const PublishValues& values, const l10n::AppLocalizations& texts) {
  // Empty counts as none; anything else must read as an amount the pads could enter.
  const auto amount = [](const QString& text, double most) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return true;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) && v >= 0 && v <= most;
  };
  if (values.fees.is_array()) {
    for (const Json& fee : values.fees) {
      // Only a fee whose active is the boolean true is checked. One that is switched off may hold
      // unfinished text without blocking the publish.
      if (!fee.is_object() || fee.value("active", Json(false)) != Json(true)) continue;
      const QString name = publishRulesTextOr(fee, "name", QString());
      const QString value = publishRulesTextOr(fee, "value", QString());
      // A fee without a type counts as dollars. The type decides the limit: 150 passes as an
      // amount and fails as a percent.
      if (publishRulesTextOr(fee, "type", QStringLiteral("$")) == QLatin1String("%")) {
        if (!amount(value, 100)) return publishRulesFill(texts, "online_publish_fee_percent_needed", {name});
      } else if (!amount(value, 9999999.99)) {
        return publishRulesFill(texts, "online_publish_fee_amount_needed", {name});
      }
    }
  }
  if (!amount(values.deliveryFee, 9999999.99))
    return texts.text(QStringLiteral("online_publish_delivery_amount_needed"));
  return {};
}

// Whole division rounds down: 150 seconds give 2 minutes and 7199 seconds give 1 hour. From seven
// full days on, the date is shown instead.
QString formatTimestamp(const QDateTime& stamp, const QDateTime& now, const l10n::AppLocalizations& texts) {
  const qint64 seconds = stamp.secsTo(now);
  const auto ago = [&](const char* entry, qint64 n) { return publishRulesFill(texts, entry, {QString::number(n)}); };
  // A stamp later than now gives negative seconds and also lands here, which covers clocks that
  // differ a little.
  if (seconds < 60) return texts.text(QStringLiteral("online_publish_just_now"));
  if (seconds < 3600) return ago("online_publish_minutes_ago", seconds / 60);
  if (seconds < 86400) return ago("online_publish_hours_ago", seconds / 3600);
  if (seconds < 7 * 86400) return ago("online_publish_days_ago", seconds / 86400);
  return stamp.toString(QStringLiteral("M/d/yyyy"));
}

// Rows follow the order of the array below, not the order in the document. A day missing from
// hours gets no row at all, while a day that is present but not enabled, or has no slots, is shown
// as closed.
std::vector<std::pair<QString, QString>> storeHoursRows(const Json& hours, const l10n::AppLocalizations& texts) {
  std::vector<std::pair<QString, QString>> rows;
  if (!hours.is_object()) return rows;
  const std::pair<const char*, const char*> days[] = {
      {"monday", "online_publish_mon"},   {"tuesday", "online_publish_tue"}, {"wednesday", "online_publish_wed"},
      {"thursday", "online_publish_thu"}, {"friday", "online_publish_fri"},  {"saturday", "online_publish_sat"},
      {"sunday", "online_publish_sun"}};
  for (const auto& [key, label] : days) {
    const Json& day = publishRulesAt(hours, key);
    if (!day.is_object()) continue;
    const Json& daySlots = publishRulesAt(day, "slots");
    if (publishRulesAt(day, "enabled") != Json(true) || !daySlots.is_array() || daySlots.empty()) {
      rows.emplace_back(texts.text(QString::fromLatin1(label)), texts.text(QStringLiteral("online_publish_closed")));
      continue;
    }
    QStringList parts;
    for (const Json& slot : daySlots) {
      const auto time = [&](const char* which) {
        const Json& value = publishRulesAt(slot, which);
        // A missing time shows as "?", so a slot with only an opening time of 11:00 reads
        // "11:00-?".
        return value.is_null() ? QStringLiteral("?") : recordText(value);
      };
      parts << time("open") + QLatin1Char('-') + time("close");
    }
    rows.emplace_back(texts.text(QString::fromLatin1(label)), parts.join(QStringLiteral(", ")));
  }
  return rows;
}

// Empty parts are dropped before joining, so a missing addr2 leaves no blank line and a missing
// state no double comma. With nothing filled in, the result is empty.
QString storeAddressText(const Json& storeData) {
  const auto text = [&](const char* key) { return publishRulesTextOr(storeData, key, QString()); };
  QStringList lines;
  if (!text("addr1").isEmpty()) lines << text("addr1");
  if (!text("addr2").isEmpty()) lines << text("addr2");
  QStringList place;
  for (const char* key : {"city", "state", "zip"})
    if (!text(key).isEmpty()) place << text(key);
  if (!place.isEmpty()) lines << place.join(QStringLiteral(", "));
  return lines.join(QLatin1Char('\n'));
}

QString distanceTiersText(const Json& feesData, const l10n::AppLocalizations& texts) {
  const Json& fees = publishRulesAt(feesData, "delivery_fee");
  if (!fees.is_array() || fees.empty()) return {};
  const Json& bounds = publishRulesAt(feesData, "by_distance");
  QStringList tiers;
  for (std::size_t i = 0; i < fees.size(); ++i) {
    const QString fee = QStringLiteral("$") + QString::number(publishRulesNumber(fees[i]), 'f', 2);
    // Fee and bound are paired by index, and a fee without a bound is the one for anything
    // farther. Fees 3 and 5 with the single bound 2 give "$3.00" within 2 and "$5.00" beyond.
    if (bounds.is_array() && i < bounds.size())
      tiers << publishRulesFill(texts, "online_publish_tier_within",
                                {fee, QString::number(publishRulesNumber(bounds[i]), 'f', 0)});
    else
      tiers << publishRulesFill(texts, "online_publish_tier_beyond", {fee});
  }
  return tiers.join(QStringLiteral("  ·  "));
}

// newIndex is a gap counted before the picture is taken out, so a value equal to the size means
// the end. Indexes out of range return the gallery unchanged.
std::vector<QString> reorderGallery(std::vector<QString> gallery, int oldIndex, int newIndex) {
  const int size = static_cast<int>(gallery.size());
  if (oldIndex < 0 || oldIndex >= size || newIndex < 0 || newIndex > size) return gallery;
  // Taking the picture out moves the later ones down by one. Moving a from 0 to gap 2 in a, b, c
  // becomes an insert at 1 and gives b, a, c.
  if (newIndex > oldIndex) newIndex -= 1;
  QString moved = gallery[static_cast<std::size_t>(oldIndex)];
  gallery.erase(gallery.begin() + oldIndex);
  gallery.insert(gallery.begin() + newIndex, std::move(moved));
  return gallery;
}

// The search covers pictures added earlier in the same loop, so a url picked twice is added once.
// New ones go to the end in the order picked.
std::vector<QString> addToGallery(std::vector<QString> gallery, const QStringList& picked) {
  for (const QString& url : picked)
    if (std::find(gallery.begin(), gallery.end(), url) == gallery.end()) gallery.push_back(url);
  return gallery;
}

// The entry is active at once, and its empty value passes feesProblem because empty counts as
// none.
Json newFeeEntry() { return Json{{"name", ""}, {"value", ""}, {"type", "$"}, {"active", true}}; }

// A reply of the wrong shape throws and gives no values at all, unlike a null reply, which only
// leaves its fields absent. If an id occurs twice in the list, the later entry replaces the
// earlier one.
GatewayValues readGatewayValues(const Json& appIdReply, const Json& privateKeyReply, const Json& storeSettingsReply) {
  GatewayValues values;
  values.appId = publishRulesPlatformValue(appIdReply);
  values.privateKey = publishRulesPlatformValue(privateKeyReply);
  std::optional<QString> gateway;
  if (!storeSettingsReply.is_null() && !storeSettingsReply.is_array())
    throw std::runtime_error("store settings reply is not a list");
  if (storeSettingsReply.is_array()) {
    for (const Json& entry : storeSettingsReply) {
      if (!entry.is_object()) throw std::runtime_error("store setting is not a map");
      const Json& id = publishRulesAt(entry, "id");
      const Json& value = publishRulesAt(entry, "value");
      if (id == Json("codepay_merchant_no")) {
        values.merchantNo = publishRulesEntryText(value);
      } else if (id == Json("codepay_store_no")) {
        values.storeNo = publishRulesEntryText(value);
      } else if (id == Json("payment_gateway")) {
        gateway = publishRulesEntryText(value);
      } else if (id == Json("magensa_credentials")) {
        // An entry that cannot be read is skipped; the others still load.
        try {
          // A value that is no string throws inside get, and broken text throws inside parse; both
          // end in the catch below.
          const Json credentials = value.is_null() ? Json::object() : Json::parse(value.get<std::string>());
          const Json& active = publishRulesAt(credentials, "active_id");
          const Json& records = publishRulesAt(credentials, "records");
          // Without this check a null active_id would equal the null that a record without an id
          // yields, and that record would be chosen.
          if (active.is_null() || !records.is_array()) continue;
          for (const Json& record : records) {
            // The ids are compared as JSON values, so the number 1 does not match the text "1".
            if (publishRulesAt(record, "id") == active) {
              // The record is copied out because credentials ends with this try block.
              values.magensaRecord = record;
              break;
            }
          }
        } catch (const std::exception&) {
          continue;
        }
      }
    }
  }
  // The default covers a missing or null entry only; a stored empty text stays empty.
  values.gateway = gateway.value_or(QStringLiteral("magensa"));
  return values;
}

QString maskValue(const std::optional<QString>& value, const l10n::AppLocalizations& texts) {
  if (!value || value->isEmpty()) return texts.text(QStringLiteral("online_publish_not_configured"));
  const qsizetype n = value->size();
  // With six characters or fewer the count of bullets would be zero or negative, so the text is
  // returned as it is. A text of ten characters becomes four bullets and its last six.
  if (n <= 6) return *value;
  return QString(n - 6, QChar(0x2022)) + value->right(6);
}

std::vector<InfoRow> codePayRows(const GatewayValues& values, const Json& scanAndOrderData,
                                 const l10n::AppLocalizations& texts) {
  // A store number alone does not bring up the rows; one of the app id, merchant number or private
  // key has to be filled.
  if (!publishRulesFilled(values.appId) && !publishRulesFilled(values.merchantNo) &&
      !publishRulesFilled(values.privateKey))
    return {};
  // Only the boolean false means production. A missing setting, null or true shows as sandbox.
  const bool production = publishRulesAt(scanAndOrderData, "codepay_demo_mode") == Json(false);
  const auto t = [&](const char* entry) { return texts.text(QString::fromLatin1(entry)); };
  // The private key does not go through maskValue, which would show its last six characters; the
  // row only tells whether one is set.
  return {
      {QStringLiteral("▦"), t("online_publish_app_id"), maskValue(values.appId, texts)},
      {QStringLiteral("🔑"), t("online_publish_private_key"),
       publishRulesFilled(values.privateKey) ? QStringLiteral("••••••••") + t("online_publish_configured")
                                             : t("online_publish_not_configured")},
      {QStringLiteral("🏢"), t("online_publish_merchant_no"), maskValue(values.merchantNo, texts)},
      {QStringLiteral("🏬"), t("online_publish_store_no"), maskValue(values.storeNo, texts)},
      {QStringLiteral("⚗"), t("online_publish_mode"),
       production ? t("online_publish_production") : t("online_publish_sandbox")},
  };
}

std::vector<InfoRow> magensaRows(const GatewayValues& values, const l10n::AppLocalizations& texts) {
  // No rows appear until readGatewayValues has found the record that active_id names.
  if (!values.magensaRecord) return {};
  const Json& record = *values.magensaRecord;
  const auto shown = [&](const char* key) {
    const QString text = recordText(publishRulesAt(record, key));
    return text.isEmpty() ? QStringLiteral("—") : text;
  };
  const auto t = [&](const char* entry) { return texts.text(QString::fromLatin1(entry)); };
  // The password row is a fixed run of bullets that does not read the record, so it shows neither
  // the text nor its length.
  return {
      {QStringLiteral("🖧"), t("online_publish_processor"), shown("processor_name")},
      {QStringLiteral("👤"), t("online_publish_username"), shown("username")},
      {QStringLiteral("🔒"), t("online_publish_password"), QStringLiteral("••••••••")},
      {QStringLiteral("#"), t("online_publish_customer_code"), shown("customer_code")},
  };
}

}  // namespace kestrio::online_admin
