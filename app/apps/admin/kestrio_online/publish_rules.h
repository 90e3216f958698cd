#pragma once
// What the publish dialog reads and sends, apart from its widgets: its own values as
// loaded from the published record, the public settings object a settings publish
// sends, the stamps and hours as shown, and the payment gateway's masked credentials.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio::online_admin {

// The dialog's own values: those that live only in the published record.
struct PublishValues {
  bool creditPay = true;
  bool cashPay = true;
  bool autoConfirm = false;
  bool allowCustomerNote = false;
  bool enableQrScanning = true;
  bool requirePhone = false;
  bool payBeforeOrder = false;
  bool emailReceipt = true;
  bool textReceipt = true;
  std::vector<QString> gallery;
  std::optional<QString> icon;
  QString deliveryFee = QStringLiteral("0.00");
  QString tipPresets = QStringLiteral("15,18,20,25");
  Json fees = Json::array();  // fee entries {name, value, type, active}
  Json cashDiscount = Json{{"name", "Convenience Fee"}, {"rate", ""}, {"active", false}};
  QString dayStart = QStringLiteral("04:00");
};

// The record's settings over the values, step by step; a value of another type than
// expected throws, leaving the later steps undone.
void applyRecordSettings(PublishValues& values, const Json& settings);

// The workflow document's day start as published: its text when not empty, else "04:00".
QString businessDayStart(const Json& workflowData);

// The scan-and-order document's prep_time cut to whole minutes; 30 when missing.
int prepTimeMins(const Json& scanAndOrderData);

// Why the values cannot be published, empty when they can: guests are charged the
// published fees as they stand, so a fee or delivery fee that is no amount (dropped as 0)
// or below 0 (taken off the bill) is refused, as is a percent fee above 100.
QString feesProblem(const PublishValues& values, const l10n::AppLocalizations& texts = l10n::AppLocalizations());

// The public settings object of a settings publish, its keys in their fixed order, then
// the store's time zone (an IANA id; left out when unknown).
Json buildOnlineSettings(const Json& storeData, const Json& feesData, int prepTime, const PublishValues& values,
                         const QString& siteUrl, const QString& timeZone = QString());

// The names of the store's tables by id, from the house document's `data`, for the guest
// pages' titles: a table's name and nothing else of the floor plan; a table without a
// name is left out.
Json onlineTableNames(const Json& houseData);

// A stamp as the dialog shows it, against now.
QString formatTimestamp(const QDateTime& stamp, const QDateTime& now,
                        const l10n::AppLocalizations& texts = l10n::AppLocalizations());

// (day label, hours text) from Monday to Sunday, for the days the hours object names.
std::vector<std::pair<QString, QString>> storeHoursRows(const Json& hours,
                                                        const l10n::AppLocalizations& texts = l10n::AppLocalizations());

// The store's address lines: addr1, addr2, then city, state and zip joined by ", ".
QString storeAddressText(const Json& storeData);

// The distance tiers of the fees document, "$3.00 within 2 mi  ·  $5.00 beyond"; empty
// when delivery_fee is no list or an empty one.
QString distanceTiersText(const Json& feesData, const l10n::AppLocalizations& texts = l10n::AppLocalizations());

// The gallery after a tile moved from `oldIndex` to the gap before `newIndex` (0 to the
// list's size): moving toward the end, the target is one less once the tile is out.
std::vector<QString> reorderGallery(std::vector<QString> gallery, int oldIndex, int newIndex);
// The picker's choice appended, each address once.
std::vector<QString> addToGallery(std::vector<QString> gallery, const QStringList& picked);

// A fee entry as "Add Fee" makes it.
Json newFeeEntry();

// Text of a value as the record holds it: texts as they are, others in their JSON form.
QString recordText(const Json& value);

// The payment gateway's values, read from the platform and store settings replies.
struct GatewayValues {
  std::optional<QString> appId;
  std::optional<QString> privateKey;  // only its presence is ever shown
  std::optional<QString> merchantNo;
  std::optional<QString> storeNo;
  QString gateway = QStringLiteral("magensa");
  std::optional<Json> magensaRecord;
};

// From the two get_platform_setting replies and the get_org_store_settings reply; a
// reply of another shape throws.
GatewayValues readGatewayValues(const Json& appIdReply, const Json& privateKeyReply, const Json& storeSettingsReply);

// "(not configured)" when absent or empty; up to 6 characters as they are; longer ones
// bullets up to the last 6 characters.
QString maskValue(const std::optional<QString>& value, const l10n::AppLocalizations& texts = l10n::AppLocalizations());

struct InfoRow {
  QString icon;
  QString label;
  QString value;
};

// The CodePay card's rows, none when nothing that counts is configured.
std::vector<InfoRow> codePayRows(const GatewayValues& values, const Json& scanAndOrderData,
                                 const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// The Magensa card's rows, none without an active record.
std::vector<InfoRow> magensaRows(const GatewayValues& values,
                                 const l10n::AppLocalizations& texts = l10n::AppLocalizations());

}  // namespace kestrio::online_admin
