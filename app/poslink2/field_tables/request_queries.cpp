/*
 * Looks up a request field table by kID for the form builders, and turns a reply's records into
 * response rows. RequestListModelQuery::query is the general entry: it tries the hard key list
 * first, then the record lists of kModelLists, and otherwise returns the entry's plain kValue. The
 * other queries can also be called alone; they work on the table or records passed in and keep no
 * state. A value of the wrong kind goes to field::wrongKind, and the code after such a call relies
 * on it not returning.
 */
#include "app/poslink2/field_tables/request_queries.h"

#include <array>
#include <stdexcept>

#include "app/poslink2/field_tables/form_fields.h"
#include "app/poslink2/field_tables/table_registry.h"

namespace kestrio::poslink {

namespace {

// Every record list a request carries, by the kID of its table entry, with the class
// each row becomes; the builders' lookups try them in this order.
struct ModelList {
  const char* kID;
  const char* recordClass;
};

// A kID is matched whole, not by prefix, so a nested list such as lineItemDetails_taxDetails needs
// a row of its own beside lineItemDetails. Different kIDs may share one class.
constexpr ModelList kModelLists[] = {
    {"Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleServiceUsage", "ManageServiceUsage"},
    {"Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleServiceUpdate", "ManageServiceUpdate"},
    {"Transaction_Request_DoEbtRequest-ewicInformation_ewicData", "TransactionEwicData"},
    {"Transaction_Request_DoDebitRequest-lodging_roomRates", "TransactionRoomRate"},
    {"Transaction_Request_DoDebitRequest-lodging_lodgingItems", "TransactionLodgingItem"},
    {"Transaction_Request_DoDebitRequest-taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoCashRequest-taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoCreditRequest-commercialInformation_taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoCreditRequest-fleetCard_fleetProductData", "TransactionFleetData"},
    {"Transaction_Request_DoCreditRequest-lodging_roomRates", "TransactionRoomRate"},
    {"Transaction_Request_DoCreditRequest-lodging_lodgingItems", "TransactionLodgingItem"},
    {"Transaction_Request_DoCreditRequest-autoRental_extraChargeItems", "TransactionExtraChargeItem"},
    {"Transaction_Request_DoCreditRequest-commercialInformation_lineItemDetails", "TransactionLineItemDetail"},
    {"Transaction_Request_DoCreditRequest-commercialInformation_lineItemDetails_taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoEbtRequest-taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoQrPaymentRequest-commercialInformation_taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoQrPaymentRequest-commercialInformation_lineItemDetails", "TransactionLineItemDetail"},
    {"Transaction_Request_DoQrPaymentRequest-commercialInformation_lineItemDetails_taxDetails", "TransactionTaxDetail"},
    {"Transaction_Request_DoGiftRequest-taxDetails", "TransactionTaxDetail"},
    {"Form_Request_ShowItemRequest-itemDetails", "FormItemDetail"},
    {"Manage_Request_VasPushDataRequest-googleSmartTapPushService_googleNewService", "ManageNewService"},
};

}  // namespace

const MessageClass* RequestListModelQuery::recordClass(std::string_view kID) {
  for (const ModelList& list : kModelLists) {
    if (kID != list.kID) continue;
    // The class is resolved by name at each call, so a recordClass text the registry does not know
    // shows up only when its kID is asked for.
    const MessageClass* cls = builtInTables().findClass(list.recordClass);
    if (cls == nullptr) throw std::logic_error(std::string("no message class ") + list.recordClass);
    return cls;
  }
  return nullptr;
}

QueryValue RequestListModelQuery::query(const std::string& kID, const Table& table) {
  // This kID is not in kModelLists, so without the branch it would end as a plain kValue lookup. A
  // list with no rows gives an empty FieldList, while an absent list leaves out.value as it was
  // constructed.
  if (kID == RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID) {
    QueryValue out;
    if (const auto keys = RequestListEnumShowTextBoxHardKeyListQuery::query(table)) {
      FieldList names;
      for (const auto& key : *keys) names.push_back(key ? FieldValue(*key) : FieldValue());
      out.value = FieldValue(std::move(names));
    }
    return out;
  }
  // A record list answers through records and leaves value empty, so the caller has to read the
  // member that fits the kID.
  if (const MessageClass* item = recordClass(kID)) return QueryValue{{}, requestRecords(table, kID, *item)};
  return QueryValue{field::valueOf(table, kID), std::nullopt};
}

std::optional<std::vector<std::optional<std::string>>> RequestListEnumShowTextBoxHardKeyListQuery::query(
    const Table& table) {
  const auto rows = field::rows(table, kHardKeyListID);
  if (!rows) return std::nullopt;
  std::vector<std::optional<std::string>> keys;
  for (const Table& row : *rows) {
    std::optional<std::string> key;
    // Each cell overwrites key, so the last one decides, but the earlier ones are still checked: a
    // row of Key1 and Key5 gives KEY5.
    for (const EntryPtr& cell : row) {
      const FieldValue& value = (*cell)["kValue"];
      const auto* v = value.get<EnumValue>();
      if (v == nullptr || v->enumeration == nullptr || std::string_view(v->enumeration->name) != "FormHardKey") {
        field::wrongKind(kHardKeyListID, "a value of FormHardKey", value);
      }
      // Digit keys are recognised by shape: Key7 has four characters and starts with Key, so
      // substr(3) is 7 and the result is KEY7. NotSet gives an empty text, which stays distinct
      // from the absent key of a row without cells.
      const std::string name = v->name();
      if (name == "NotSet") key = "";
      else if (name == "Clear") key = "KEYCLEAR";
      else if (name == "Cancel") key = "KEYCANCEL";
      else if (name == "Ok") key = "KEYENTER";
      else if (name.size() == 4 && name.rfind("Key", 0) == 0) key = "KEY" + name.substr(3);
      else field::wrongKind(kHardKeyListID, "a value of FormHardKey", value);
    }
    keys.push_back(key);
  }
  return keys;
}

// An entry with the kID that is no Group, or is not switched off, does not end the search, so a
// later match can still give true. A group that is only folded, with kBitmapEnable true, does not
// count.
bool GroupQuery::queryIfNull(const std::string& kID, const Table& table) {
  for (const EntryPtr& entry : table) {
    if (!entry || entry->kID() != kID) continue;
    const DataItemType* type = entry->type();
    if (type == nullptr || *type != DataItemType::Group) continue;
    const auto* open = (*entry)["kGroupArrowOpen"].get<bool>();
    const auto* enabled = (*entry)["kBitmapEnable"].get<bool>();
    if (open && !*open && enabled && !*enabled) return true;
  }
  return false;
}

std::optional<std::vector<std::optional<std::string>>> ListStringQuery::query(const std::string& kID,
                                                                             const Table& entries) {
  const EntryPtr entry = findEntry(entries, kID);
  if (!entry) return std::nullopt;
  const FieldValue& data = (*entry)["data"];
  // Null data counts as absent, just like a missing entry; an empty list gives an empty vector
  // instead.
  if (data.isNull()) return std::nullopt;
  const auto* list = data.get<FieldList>();
  if (list == nullptr) field::wrongKind(kID, "a list of texts", data);
  std::vector<std::optional<std::string>> texts;
  for (const FieldValue& item : *list) texts.push_back(field::asText(item, kID));
  return texts;
}

FieldList ResponseListModelQuery::query(const std::string& kID, const std::vector<codec::RecordPtr>& records) {
  return responseRows(kID, records, responseListClass(kID));
}

}  // namespace kestrio::poslink
